// The MPEG-to-DUV transcoder on real intra-only streams made by ffmpeg: the
// conversion succeeds, the header agrees with ffprobe and the body, and the
// output is the same whatever the chunking.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/video/duv_format.h"
#include "tests/video/duv_test_support.h"

namespace {

class RealStream : public testing::TestWithParam<const char*> {};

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

#ifdef DUVVIEW_BIN
// The picture is what the source says: the DUV file decoded by duvview
// matches ffmpeg's decoding of the MPEG source (up to inverse DCT rounding).
TEST_P(RealStream, DecodesToTheSourcePictures) {
  const std::string source = media_path(std::string("duv_") + GetParam() + ".m2v");
  const Transcoded t = transcode(read_bytes(source), 65536);
  ASSERT_EQ(t.result, 0);
  ScratchDir dir;
  Bytes file(t.body.size() + kDuvHeaderSize);
  std::copy(t.header.begin(), t.header.end(), file.begin());
  std::copy(t.body.begin(), t.body.end(), file.begin() + kDuvHeaderSize);
  write_bytes(dir.file("a.duv"), file);
  const bool chroma_422 = std::string(GetParam()).find("422") != std::string::npos;
  std::vector<std::string> view = {DUVVIEW_BIN, dir.file("a.duv"), dir.file("duv.y4m")};
  if (chroma_422)
    view.insert(view.begin() + 1, "--422");
  const ProcessResult decoded = run_process(view);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const ProcessResult reference =
      run_process({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", source,
                   "-fps_mode", "passthrough", "-pix_fmt", chroma_422 ? "yuv422p" : "yuv420p", "-f",
                   "yuv4mpegpipe", dir.file("ref.y4m")});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const ProcessResult psnr =
      run_process({"ffmpeg", "-hide_banner", "-nostdin", "-i", dir.file("duv.y4m"), "-i",
                   dir.file("ref.y4m"), "-lavfi", "psnr", "-f", "null", "-"});
  const std::size_t at = psnr.err.find("average:");
  ASSERT_NE(at, std::string::npos) << psnr.err;
  const std::string average = psnr.err.substr(at + 8, psnr.err.find(' ', at) - at - 8);
  EXPECT_TRUE(average == "inf" || std::stod(average) > 50.0) << average;
}
#endif

INSTANTIATE_TEST_SUITE_P(Media, RealStream,
                         testing::Values("m1_fine", "m1_cbr", "m2_coarse", "m2_fine_dc11",
                                         "m2_422_dc9", "m2_vlc1_alt", "m2_nonlinear",
                                         "m2_interlaced", "m2_tiny"));

} // namespace
