// The MPEG-to-DUV transcoder on real intra-only streams made by ffmpeg: the
// conversion succeeds, the header agrees with ffprobe and the body, and the
// output is the same whatever the chunking.
#include <gtest/gtest.h>

#include "engine/video/duv_format.h"
#include "tests/video/duv_test_support.h"

namespace {

class RealStream : public testing::TestWithParam<const char *> {};

TEST_P(RealStream, ConvertsWholeAndInAnyChunking) {
  const std::string path = media_path(std::string("duv_") + GetParam() + ".m2v");
  const Bytes input = read_bytes(path);
  const Transcoded whole = transcode(input, 65536);
  ASSERT_EQ(whole.result, 0);
  EXPECT_TRUE(whole.pieces_whole);

  DuvHeader h{};
  ASSERT_TRUE(duv_header_unpack(whole.header.data(), &h));
  EXPECT_EQ(h.size, whole.body.size() + kDuvHeaderSize - 8);
  EXPECT_EQ(std::to_string(h.frame_count), ffprobe_value(path, "nb_read_frames"));
  EXPECT_EQ(std::to_string(h.width), ffprobe_value(path, "width"));
  EXPECT_EQ(std::to_string(h.height), ffprobe_value(path, "height"));
  EXPECT_EQ(count_code(whole.body, kDuvFrameEndCode), h.frame_count);
  ASSERT_GE(whole.body.size(), 4u);
  EXPECT_EQ(count_code(Bytes(whole.body.end() - 4, whole.body.end()), kDuvSequenceEndCode), 1u);

  for (std::size_t piece : {1, 7, 4096}) {
    const Transcoded split = transcode(input, piece);
    ASSERT_EQ(split.result, 0) << piece;
    EXPECT_EQ(split.header, whole.header) << piece;
    EXPECT_TRUE(split.body == whole.body) << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Media, RealStream,
                         testing::Values("m1_fine", "m1_cbr", "m2_coarse", "m2_fine_dc11",
                                         "m2_422_dc9", "m2_vlc1_alt", "m2_nonlinear",
                                         "m2_interlaced", "m2_tiny"));

} // namespace
