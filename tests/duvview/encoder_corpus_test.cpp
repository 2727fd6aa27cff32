// Intra-only MPEG video as ffmpeg and GStreamer write it (without the
// sequence end code, which they leave out), each converted by kelmux: status
// 0; as many frames as ffprobe counts, the same count from the video
// checker and its "DUV compliant" verdict; duvview's decode within the stream's bound of ffmpeg's
// decode of the source (50 dB; less only for intra matrices that are no
// multiple of the default one, whose levels are rounded when carried over
// to it); and the very file that the stream closed by its end code gives.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/duvview/ffmpeg_reference.h"
#include "tests/video/duv_test_support.h"

namespace {

struct Written {
  const char* media;
  bool chroma_422;
  double least_psnr;
};

// The frame count of a DUV file's header.
std::uint32_t duv_frames(const Bytes& duv) {
  return duv.size() < 16 ? 0 : load_le32(duv.data() + 12);
}

bool is_program_stream(const std::string& name) { return name.ends_with(".mpg"); }

// The video stream closed by its sequence end code: an elementary stream
// with the code appended; the video of a program stream taken out by ffmpeg,
// with the code appended.
std::string closed_copy(const std::string& source, const std::string& folder) {
  const std::string closed = folder + "/closed.m2v";
  if (is_program_stream(source)) {
    const ProcessResult r =
        run_process({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", source,
                     "-map", "0:v:0", "-c:v", "copy", "-f", "mpeg2video", closed});
    EXPECT_EQ(r.status, 0) << r.err;
  } else {
    write_bytes(closed, read_bytes(source));
  }
  Bytes bytes = read_bytes(closed);
  bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xB7});
  write_bytes(closed, bytes);
  return closed;
}

class WrittenVideo : public testing::TestWithParam<Written> {};

TEST_P(WrittenVideo, ConvertsWhole) {
  const Written& w = GetParam();
  const std::string source = media_path(w.media);
  if (!std::filesystem::exists(source))
    GTEST_SKIP() << w.media << " is made only where its encoder is installed";
  ScratchDir dir;
  const ProcessResult convert = run_kelmux({"c", source, "out.duv"}, dir.path());
  ASSERT_EQ(convert.status, 0) << convert.err;
  const Bytes duv = read_bytes(dir.file("out.duv"));
  const std::string frames = ffprobe_value(source, "nb_read_frames");
  EXPECT_EQ(std::to_string(duv_frames(duv)), frames);

  const ProcessResult closed =
      run_kelmux({"c", closed_copy(source, dir.path()), "closed.duv"}, dir.path());
  ASSERT_EQ(closed.status, 0) << closed.err;
  EXPECT_EQ(read_bytes(dir.file("closed.duv")), duv);

  if (!is_program_stream(source)) {
    const ProcessResult info = run_kelmux({"i", source});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("num of frames    : " + std::string(10 - frames.size(), ' ') + frames),
              std::string::npos)
        << info.out;
    // The checker judges a 4:2:2 stream by its profile (4:2:2, neither
    // Main nor Simple) and says "no" though it converts.
    const char* verdict = w.chroma_422 ? "no" : "yes";
    EXPECT_NE(info.out.find("DUV compliant    : " + std::string(10 - std::strlen(verdict), ' ') +
                            verdict),
              std::string::npos)
        << info.out;
  }

  std::vector<std::string> args{DUVVIEW_BIN};
  if (w.chroma_422)
    args.push_back("--422");
  args.insert(args.end(), {"out.duv", "out.y4m"});
  const ProcessResult view = run_process(args, dir.path());
  ASSERT_EQ(view.status, 0) << view.err;
  expect_planes_match(decode_both(source, dir.file("out.y4m"), w.chroma_422, dir.path()),
                      w.least_psnr);
}

// The bounds below 50 dB are what the requantisation to the default matrix
// gives (measured 43.3 dB for a flat matrix, 46.2 for it in 4:2:2, 47.6 for
// GStreamer's matrix 1, 52.6 for its matrix 2), less a margin.
const Written kWritten[] = {
    {"written_m1_16x16.m1v", false, 50},
    {"written_m1_352x240_29.97.m1v", false, 50},
    {"written_m1_matrix_double.m1v", false, 50},
    {"written_m2_720x576_q31.m2v", false, 50},
    {"written_m2_320x240_23.976_q1_dc11.m2v", false, 50},
    {"written_m2_176x144_59.94_vlc1_alt_dc10.m2v", false, 50},
    {"written_m2_208x160_nonlinear_dc9.m2v", false, 50},
    {"written_m2_352x288_interlaced.m2v", false, 50},
    {"written_m2_176x144_422_dc8.m2v", true, 50},
    {"written_m2_matrix_double.m2v", false, 50},
    {"written_m2_matrix_flat.m2v", false, 42},
    {"written_m2_422_matrix_flat.m2v", true, 45},
    {"written_m2_vob.mpg", false, 50},
    {"written_m2_dvd.mpg", false, 50},
    {"written_gst_matrix_0.m2v", false, 50},
    {"written_gst_matrix_1.m2v", false, 46},
    {"written_gst_matrix_2.m2v", false, 50},
};
INSTANTIATE_TEST_SUITE_P(Encoders, WrittenVideo, testing::ValuesIn(kWritten),
                         [](const auto& info) { return media_test_name(info.param.media); });

} // namespace
