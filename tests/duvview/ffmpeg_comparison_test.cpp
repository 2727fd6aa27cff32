// Proof of the converter and the decoder together on real streams: an MPEG
// stream converted by kelmux and decoded by duvview gives the pictures that
// ffmpeg decodes from the MPEG stream itself, at 50 dB PSNR or better for
// every plane of every frame (the inverse DCTs may round differently).
#include <gtest/gtest.h>

#include <string>

#include "tests/duvview/ffmpeg_reference.h"

namespace {

struct Stream {
  const char* media;
  bool chroma_422;
};

// Expects duvview's Y4M output to hold the pictures ffmpeg decodes from the
// MPEG stream at source, every plane of every frame within 50 dB, and
// duvview's standard output to name the picture size. Gives the number of
// frames ffmpeg decoded.
std::size_t expect_pictures_match(const std::string& source, const std::string& y4m,
                                  bool chroma_422, const ScratchDir& dir, const std::string& out) {
  const DecodedPair d = decode_both(source, y4m, chroma_422, dir.path());
  const auto [width, height] = probe_size(source);
  EXPECT_NE(out.find(std::to_string(width) + "x" + std::to_string(height)), std::string::npos)
      << out;
  expect_planes_match(d, 50.0);
  return d.frames();
}

class MatchesFfmpeg : public testing::TestWithParam<Stream> {};

TEST_P(MatchesFfmpeg, EveryPlaneOfEveryFrame) {
  const Stream& s = GetParam();
  const std::string source = media_path(s.media);
  ScratchDir dir;
  ProcessResult convert = run_kelmux({"c", source, "out.duv"}, dir.path());
  ASSERT_EQ(convert.status, 0) << convert.err;

  std::vector<std::string> args{DUVVIEW_BIN};
  if (s.chroma_422)
    args.push_back("--422");
  args.insert(args.end(), {"out.duv", "out.y4m"});
  ProcessResult view = run_process(args, dir.path());
  ASSERT_EQ(view.status, 0) << view.err;
  const std::size_t frames =
      expect_pictures_match(source, dir.file("out.y4m"), s.chroma_422, dir, view.out);
  EXPECT_NE(view.out.find(std::to_string(frames) + " frames, "), std::string::npos) << view.out;
}

// duvview reads the MPEG stream itself (or the program stream that holds it):
// the same pictures, and the 4:2:2 streams say so themselves.
class StraightFromTheStream : public testing::TestWithParam<Stream> {};

TEST_P(StraightFromTheStream, MatchesFfmpeg) {
  const Stream& s = GetParam();
  const std::string source = media_path(s.media);
  ScratchDir dir;
  ProcessResult view = run_process({DUVVIEW_BIN, source, "out.y4m"}, dir.path());
  ASSERT_EQ(view.status, 0) << view.err;
  expect_pictures_match(source, dir.file("out.y4m"), s.chroma_422, dir, view.out);
}

// The converter's streams (all with the default intra matrix): MPEG-1 with
// escapes and at a constant rate; MPEG-2 coarse and fine, every
// intra_dc_precision, 4:2:2, Table B-15 with alternate scan, non-linear
// quantiser scale, interlaced, 16x16 and inside a program stream. Then
// interlaced pictures coded with an extra macroblock row, 4:2:2 with field
// DCT, many slices per row, and two sequences joined end to end.
const Stream kStreams[] = {
    {"duv_m1_fine.m2v", false},          {"duv_m1_cbr.m2v", false},
    {"duv_m2_coarse.m2v", false},        {"duv_m2_fine_dc11.m2v", false},
    {"duv_m2_422_dc9.m2v", true},        {"duv_m2_vlc1_alt.m2v", false},
    {"duv_m2_nonlinear.m2v", false},     {"duv_m2_interlaced.m2v", false},
    {"duv_m2_tiny.m2v", false},          {"duv_m2_vlc1_alt.mpg", false},
    {"intra_176x144.m2v", false},        {"duvview_field_dct.m2v", false},
    {"duvview_422_field_dct.m2v", true}, {"duvview_slices.m2v", false},
    {"duv_joined_same.m2v", false},
};
INSTANTIATE_TEST_SUITE_P(Streams, MatchesFfmpeg, testing::ValuesIn(kStreams),
                         [](const auto& info) { return media_test_name(info.param.media); });
INSTANTIATE_TEST_SUITE_P(Streams, StraightFromTheStream, testing::ValuesIn(kStreams),
                         [](const auto& info) { return media_test_name(info.param.media); });
// Streams for the decoder alone: the 720x576 intra stream at a fixed bit
// rate, a stream with its own intra matrix left without the sequence end
// code, as ffmpeg writes it, and that stream joined to one of the default
// matrix both ways round.
const Stream kDecoderStreams[] = {{"mpeg2_720x576_intra.m2v", false},
                                  {"duvview_intra_matrix.m2v", false},
                                  {"duvview_joined_matrices.m2v", false},
                                  {"duvview_joined_matrices_back.m2v", false}};
INSTANTIATE_TEST_SUITE_P(AsFfmpegWritesThem, StraightFromTheStream,
                         testing::ValuesIn(kDecoderStreams),
                         [](const auto& info) { return media_test_name(info.param.media); });

} // namespace
