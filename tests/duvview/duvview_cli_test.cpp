// The duvview program: its command line, its messages, and its Y4M and PNG
// output as ffmpeg reads them.
#include <gtest/gtest.h>

#include <string>

#include "engine/result.h"
#include "tests/duvview/duv_builder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

ProcessResult run_duvview(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{DUVVIEW_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, cwd);
}

// ffmpeg's reading of a picture file as raw bytes of the pixel format.
Bytes ffmpeg_raw(const std::string& path, const std::string& pixel_format) {
  ScratchDir dir;
  ProcessResult r =
      run_process({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-f",
                   "rawvideo", "-pix_fmt", pixel_format, dir.file("raw")});
  EXPECT_EQ(r.status, 0) << r.err;
  return read_bytes(dir.file("raw"));
}

// Flat frames of 32x16 (4:2:0) or 16x16 (4:2:2) pixels: frame f has the
// luminance 128 + 8 * dy[f] and the chroma 128 + db[f] and 128 + dr[f].
struct FlatFrame {
  int dy;
  int db;
  int dr;
};

Bytes flat_file(const std::vector<FlatFrame>& frames, bool chroma_422) {
  BitWriter w;
  for (const FlatFrame& f : frames) {
    w.put(0x00, 8);
    const int macroblocks = chroma_422 ? 1 : 2;
    for (int mb = 0; mb < macroblocks; ++mb) {
      if (mb > 0)
        w.put(vlc_address_increment_code(1));
      put_type(w, mb == 0 ? 2 : 0);
      const int first = mb == 0 ? 1 : 0; // the difference is taken once per component
      for (int b = 0; b < (chroma_422 ? 8 : 6); ++b) {
        int component = b < 4 ? 0 : 1 + (b & 1);
        int difference = (b == 0 || b == 4 || b == 5) ? first : 0;
        int value[3] = {f.dy, f.db, f.dr};
        put_dc_block(w, component, difference * value[component], DctTable::zero);
      }
    }
    end_frame(w);
  }
  end_sequence(w);
  return duv_file(chroma_422 ? 16 : 32, 16, static_cast<std::uint32_t>(frames.size()), w.bytes());
}

const std::vector<FlatFrame> kFrames = {{10, 20, -30}, {-40, -10, 25}, {0, 0, 0}};

// The bytes a flat frame of the file made from kFrames has in each plane.
Bytes expected_raw(const std::vector<FlatFrame>& frames, bool chroma_422) {
  const std::size_t luma = chroma_422 ? 256 : 512;
  const std::size_t chroma = chroma_422 ? 128 : 128;
  Bytes raw;
  for (const FlatFrame& f : frames) {
    raw.insert(raw.end(), luma, static_cast<std::uint8_t>(128 + f.dy));
    raw.insert(raw.end(), chroma, static_cast<std::uint8_t>(128 + f.db));
    raw.insert(raw.end(), chroma, static_cast<std::uint8_t>(128 + f.dr));
  }
  return raw;
}

class DuvviewOutput : public testing::Test {
protected:
  void SetUp() override {
    write_bytes(dir.file("in.duv"), flat_file(kFrames, false));
    write_bytes(dir.file("in422.duv"), flat_file(kFrames, true));
  }
  ScratchDir dir;
};

TEST_F(DuvviewOutput, Y4mHoldsEveryFrameAsFfmpegReadsIt) {
  ProcessResult r = run_duvview({"in.duv", "out.y4m"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "in.duv: 3 frames, 32x16\n");
  EXPECT_EQ(ffmpeg_raw(dir.file("out.y4m"), "yuv420p"), expected_raw(kFrames, false));
}

// --422 forces 4:2:2; without it the first frame shows it.
TEST_F(DuvviewOutput, FourTwoTwoFileGivesFourTwoTwoY4m) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--422"}, {}}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"in422.duv", "out.y4m"});
    ProcessResult r = run_duvview(args, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_text(dir.file("out.y4m")).substr(0, 34), "YUV4MPEG2 W16 H16 F25:1 A1:1 C422\n");
    EXPECT_EQ(ffmpeg_raw(dir.file("out.y4m"), "yuv422p"), expected_raw(kFrames, true));
  }
}

// Studio-range BT.601 colours of a flat frame, as ffmpeg reads the PNG.
TEST_F(DuvviewOutput, PngHoldsTheChosenFrameInRgb) {
  for (std::uint32_t n = 0; n < kFrames.size(); ++n) {
    ProcessResult r = run_duvview({"--frame", std::to_string(n), "in.duv", "out.png"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "in.duv: 3 frames, 32x16\n");
    const Bytes rgb = ffmpeg_raw(dir.file("out.png"), "rgb24");
    ASSERT_EQ(rgb.size(), 32u * 16 * 3);
    const double y = 1.164 * (128 + kFrames[n].dy - 16);
    const double cb = kFrames[n].db;
    const double cr = kFrames[n].dr;
    const double expected[3] = {y + 1.596 * cr, y - 0.391 * cb - 0.813 * cr, y + 2.018 * cb};
    for (std::size_t i = 0; i < rgb.size(); ++i)
      ASSERT_NEAR(rgb[i], std::clamp(expected[i % 3], 0.0, 255.0), 1.0) << "frame " << n;
  }
}

// in.duv with a second frame whose first block holds an invalid coefficient
// code; *offset is the file position of that code.
Bytes bad_file(std::size_t* offset) {
  Bytes good = flat_file({kFrames[0]}, false);
  BitWriter w;
  w.put(0x00, 8);
  put_type(w, 2);
  put_dc(w, 0, 0);
  *offset = good.size() - 4 + w.byte_count(); // the sequence end code gives way
  w.put(0x0001FFFF, 32);
  end_frame(w);
  Bytes third = flat_file({kFrames[2]}, false);
  Bytes body(good.begin() + kDuvHeaderSize, good.end() - 4);
  body.insert(body.end(), w.bytes().begin(), w.bytes().end());
  body.insert(body.end(), third.begin() + kDuvHeaderSize, third.end());
  return duv_file(32, 16, 3, body);
}

// The command line and its messages, run in a folder holding in.duv (three
// good frames) and bad.duv (bad data in its second frame).
struct CliCaseDuv {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err; // standard error must contain it
};

class DuvviewCommandLine : public testing::TestWithParam<CliCaseDuv> {};

TEST_P(DuvviewCommandLine, AnswersAsExpected) {
  const CliCaseDuv& c = GetParam();
  ScratchDir dir;
  write_bytes(dir.file("in.duv"), flat_file(kFrames, false));
  std::size_t offset = 0;
  write_bytes(dir.file("bad.duv"), bad_file(&offset));
  ProcessResult r = run_duvview(c.args, dir.path());
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_EQ(r.err.empty(), c.err.empty()) << r.err;
}

std::vector<CliCaseDuv> command_lines() {
  std::size_t offset = 0;
  bad_file(&offset);
  const std::string bad_data = "frame 1, byte " + std::to_string(offset) +
                               ": invalid DCT coefficient code\nfile name: bad.duv\n" +
                               result_message(ERR_INVALID_DUV_FILE) + "\n";
  return {
      {"help", {"--help"}, 0, "usage: duvview [--422] [--video N] IN OUT.y4m\n", ""},
      {"no_files", {}, 1, "", "duvview: need an input and an output file name\nusage:"},
      {"one_file", {"in.duv"}, 1, "", "need an input and an output file name"},
      {"unknown_option", {"--fast", "in.duv", "out.y4m"}, 1, "", "unknown option --fast"},
      {"frame_without_number",
       {"in.duv", "out.png", "--frame"},
       1,
       "",
       "--frame needs a frame number"},
      {"frame_not_a_number",
       {"--frame", "x1", "in.duv", "out.png"},
       1,
       "",
       "--frame needs a frame number"},
      {"frame_beyond_the_last",
       {"--frame", "3", "in.duv", "out.png"},
       1,
       "",
       "frame 3 does not exist: the file holds 3 frames\n"},
      {"missing_input",
       {"none.duv", "out.y4m"},
       1,
       "",
       std::string("file name: none.duv\n") + result_message(ERR_FILE_NOT_EXIST) + "\n"},
      {"bad_frame_in_y4m", {"bad.duv", "out.y4m"}, 1, "bad.duv: 3 frames, 32x16\n", bad_data},
      {"bad_frame_in_png", {"--frame", "1", "bad.duv", "out.png"}, 1, "", bad_data},
      // Frames before the chosen one are passed over, not decoded.
      {"good_frame_after_bad",
       {"--frame", "2", "bad.duv", "out.png"},
       0,
       "bad.duv: 3 frames, 32x16\n",
       ""},
  };
}
INSTANTIATE_TEST_SUITE_P(Cases, DuvviewCommandLine, testing::ValuesIn(command_lines()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
