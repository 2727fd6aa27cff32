// The MPEG-to-DUV transcoder on real intra-only streams made by ffmpeg: the
// conversion succeeds, the header agrees with ffprobe and the body, and the
// output is the same whatever the chunking, also for sequences joined end
// to end. (The pictures themselves are judged against ffmpeg's in
// tests/duvview/ffmpeg_comparison_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "engine/video/duv_format.h"
#include "tests/video/duv_test_support.h"

namespace {

DuvHeader header_of(const Transcoded& t) {
  DuvHeader h{};
  EXPECT_TRUE(duv_header_unpack(t.header.data(), &h));
  return h;
}

// Fed in pieces of 1, 7, 4,096 and 65,536 bytes, the input gives the
// output it gives whole.
void expect_same_in_every_chunking(const Bytes& input, const Transcoded& whole) {
  for (std::size_t piece : {1, 7, 4096, 65536}) {
    const Transcoded split = transcode(input, piece);
    ASSERT_EQ(split.result, whole.result) << piece;
    EXPECT_EQ(split.header, whole.header) << piece;
    EXPECT_TRUE(split.body == whole.body) << piece;
  }
}

class RealStream : public testing::TestWithParam<const char*> {};

TEST_P(RealStream, ConvertsWholeAndInAnyChunking) {
  const std::string path = media_path(std::string("duv_") + GetParam() + ".m2v");
  const Bytes input = read_bytes(path);
  const Transcoded whole = transcode(input, input.size());
  ASSERT_EQ(whole.result, 0);
  EXPECT_TRUE(whole.pieces_whole);

  const DuvHeader h = header_of(whole);
  EXPECT_EQ(h.size, whole.body.size() + kDuvHeaderSize - 8);
  EXPECT_EQ(std::to_string(h.frame_count), ffprobe_value(path, "nb_read_frames"));
  EXPECT_EQ(std::to_string(h.width), ffprobe_value(path, "width"));
  EXPECT_EQ(std::to_string(h.height), ffprobe_value(path, "height"));
  EXPECT_EQ(count_code(whole.body, kDuvFrameEndCode), h.frame_count);
  ASSERT_GE(whole.body.size(), 4u);
  EXPECT_EQ(count_code(Bytes(whole.body.end() - 4, whole.body.end()), kDuvSequenceEndCode), 1u);
  expect_same_in_every_chunking(input, whole);
}

INSTANTIATE_TEST_SUITE_P(Media, RealStream,
                         testing::Values("m1_fine", "m1_cbr", "m2_coarse", "m2_fine_dc11",
                                         "m2_422_dc9", "m2_vlc1_alt", "m2_nonlinear",
                                         "m2_interlaced", "m2_tiny"),
                         [](const auto& info) { return std::string(info.param); });

// Two streams joined with cat, each closed by its sequence end code, the
// second starting within the first 65,536 bytes: every picture of both is
// kept, in every chunking, and the body is the two bodies one after the
// other; the size is the second stream's.
TEST(JoinedStreams, KeepEveryPictureOfBothSequences) {
  const std::pair<const char*, const char*> parts = {"duv_m2_coarse.m2v", "duv_m1_cbr.m2v"};
  const std::string joined = media_path("duv_joined_sizes.m2v");
  const Bytes input = read_bytes(joined);
  const Transcoded whole = transcode(input, input.size());
  ASSERT_EQ(whole.result, 0);
  const Transcoded first = transcode(read_bytes(media_path(parts.first)), 65536);
  const Transcoded second = transcode(read_bytes(media_path(parts.second)), 65536);
  ASSERT_EQ(first.result, 0);
  ASSERT_EQ(second.result, 0);

  const DuvHeader h = header_of(whole);
  const std::string first_path = media_path(parts.first);
  const std::string second_path = media_path(parts.second);
  EXPECT_EQ(h.frame_count, std::stoul(ffprobe_value(first_path, "nb_read_frames")) +
                               std::stoul(ffprobe_value(second_path, "nb_read_frames")));
  EXPECT_EQ(std::to_string(h.width), ffprobe_value(second_path, "width"));
  EXPECT_EQ(std::to_string(h.height), ffprobe_value(second_path, "height"));
  EXPECT_EQ(h.size, whole.body.size() + kDuvHeaderSize - 8);
  EXPECT_EQ(count_code(whole.body, kDuvSequenceEndCode), 2u);
  EXPECT_EQ(count_code(whole.body, kDuvFrameEndCode), h.frame_count);
  Bytes both = first.body;
  both.insert(both.end(), second.body.begin(), second.body.end());
  EXPECT_TRUE(whole.body == both);
  expect_same_in_every_chunking(input, whole);
}

// Zero bytes after the last sequence end code are no part of the stream,
// however many there are and wherever a chunk ends.
TEST(JoinedStreams, ZeroBytesAfterTheEndChangeNothing) {
  const Bytes plain = read_bytes(media_path("duv_m2_tiny.m2v"));
  const Transcoded reference = transcode(plain, plain.size());
  ASSERT_EQ(reference.result, 0);
  for (std::size_t zeros : {3, 5000}) {
    SCOPED_TRACE(zeros);
    Bytes padded = plain;
    padded.insert(padded.end(), zeros, 0);
    const Transcoded whole = transcode(padded, padded.size());
    ASSERT_EQ(whole.result, 0);
    EXPECT_EQ(whole.header, reference.header);
    EXPECT_TRUE(whole.body == reference.body);
    expect_same_in_every_chunking(padded, whole);
  }
}

} // namespace
