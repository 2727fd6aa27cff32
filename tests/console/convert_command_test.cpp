// kelmux convert end to end: its messages and exit status, the output name
// rules, MPEG video and program-stream input, and the failures a user meets
// (P-pictures, cut streams, no video at all, a missing stream) and a
// stream without its sequence end code.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/video/duv_test_support.h"

namespace {

class ConvertCli : public testing::TestWithParam<CliCase> {};

TEST_P(ConvertCli, Case) { expect_cli_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Messages, ConvertCli,
    testing::Values(
        CliCase{"no_target", {"c"}, {}, "", "need a target file name\n", -1},
        CliCase{"stream_number_too_big",
                {"convert", "-zms:16", "a.m2v"},
                {{"a.m2v", "x"}},
                "",
                "invalid option (video stream no)\n",
                -1},
        CliCase{"stream_number_unreadable",
                {"c", "-zms:x", "a.m2v"},
                {{"a.m2v", "x"}},
                "",
                "invalid option (video stream no)\n",
                -1},
        CliCase{"missing_input", {"c", "a.m2v"}, {}, "", "file name: a.m2v\nfile not exist\n", -1},
        CliCase{"output_exists",
                {"c", "a.m2v"},
                {{"a.m2v", "x"}, {"a.duv", "old"}},
                "",
                "file name: a.duv\nfile already exist\n",
                -1},
        CliCase{"no_video_at_all",
                {"c", "a.m2v"},
                {{"a.m2v", std::string(100, '\xAA')}},
                "",
                "file name: a.m2v\ninvalid video stream\nno MPEG video sequence found\n",
                -1},
        CliCase{"empty_input",
                {"c", "a.m2v"},
                {{"a.m2v", ""}},
                "",
                "file name: a.m2v\ninvalid video stream\nno MPEG video sequence found\n",
                -1}),
    CliCaseName());

// A scratch folder with a copy of a media file under a chosen name.
struct Workspace {
  ScratchDir dir;
  std::string put(const std::string& media, const std::string& name) {
    write_bytes(dir.file(name), read_bytes(media_path(media)));
    return name;
  }
  ProcessResult kelmux(const std::vector<std::string>& args) {
    return run_kelmux(args, dir.path(), {"TMPDIR=" + temp()});
  }
  std::string temp() {
    std::filesystem::create_directories(dir.file("tmp"));
    return dir.file("tmp");
  }
};

// The DUV file the engine makes of a media file.
Bytes expected_duv(const std::string& media) {
  const Transcoded t = transcode(read_bytes(media_path(media)), 65536);
  EXPECT_EQ(t.result, 0);
  Bytes file = t.body;
  for (std::size_t i = 0; i < t.header.size(); ++i)
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(i), t.header[i]);
  return file;
}

TEST(ConvertCommand, MpegVideoToDefaultNameWithVerboseTitle) {
  Workspace w;
  w.put("duv_m2_interlaced.m2v", "movie.m2v");
  const ProcessResult r = w.kelmux({"c", "-v", "movie.m2v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "convert DUV streaming (duv) file\n");
  EXPECT_TRUE(r.err.starts_with("start mpeg -> duv convert...\n")) << r.err;
  EXPECT_EQ(read_bytes(w.dir.file("movie.duv")), expected_duv("duv_m2_interlaced.m2v"));
}

// The same video from a program stream: by extension, by -zms, by -zms:0;
// -zms:1 alone leaves an m2v file MPEG video.
TEST(ConvertCommand, ProgramStreamInputGivesTheSameFile) {
  Workspace w;
  const Bytes expected = expected_duv("duv_m2_vlc1_alt.m2v");
  w.put("duv_m2_vlc1_alt.mpg", "movie.mpg");
  w.put("duv_m2_vlc1_alt.mpg", "movie.ZMS");
  w.put("duv_m2_vlc1_alt.mpg", "movie.bin");
  w.put("duv_m2_vlc1_alt.m2v", "video.m2v");
  const std::vector<std::vector<std::string>> runs = {
      {"c", "movie.mpg", "a.duv"},           {"c", "movie.ZMS", "b.duv"},
      {"c", "-zms", "movie.bin", "c.duv"},   {"c", "-zms:0", "movie.mpg", "d.duv"},
      {"c", "-zms:1", "video.m2v", "e.duv"}, {"c", "-zms", "-video", "video.m2v", "f.duv"},
  };
  for (const auto& args : runs) {
    const ProcessResult r = w.kelmux(args);
    ASSERT_EQ(r.status, 0) << args[1] << " " << r.err;
    EXPECT_EQ(read_bytes(w.dir.file(args.back())), expected) << args.back();
  }
  EXPECT_TRUE(std::filesystem::is_empty(w.temp()));
}

TEST(ConvertCommand, MissingVideoStreamLeavesNoTemporaryFile) {
  Workspace w;
  w.put("duv_m2_vlc1_alt.mpg", "movie.mpg");
  const ProcessResult r = w.kelmux({"c", "-zms:3", "movie.mpg"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "file name: movie.mpg\ninvalid video stream\n");
  EXPECT_TRUE(std::filesystem::is_empty(w.temp()));
}

TEST(ConvertCommand, OutputNameGoesIntoTheOutputDirectory) {
  Workspace w;
  w.put("duv_m2_tiny.m2v", "a.m2v");
  std::filesystem::create_directories(w.dir.file("out"));
  const ProcessResult r = w.kelmux({"c", "a.m2v", "b.duv", "-d", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(w.dir.file("out/b.duv")), expected_duv("duv_m2_tiny.m2v"));
  EXPECT_FALSE(file_exists(w.dir.file("b.duv")));
}

// P-pictures (in a video file and in a program stream) and streams cut
// inside a picture: the input is named, with the picture that was cut.
TEST(ConvertCommand, StreamsThatCannotBeConverted) {
  Workspace w;
  w.put("duv_p_picture.m2v", "p.m2v");
  w.put("av.mpg", "av.mpg"); // its video has P-pictures
  Bytes stream = read_bytes(media_path("duv_m2_fine_dc11.m2v"));
  write_bytes(w.dir.file("cut.m2v"), Bytes(stream.begin(), stream.begin() + stream.size() / 2));
  // The last picture without its last byte and the end code.
  write_bytes(w.dir.file("short.m2v"), Bytes(stream.begin(), stream.end() - 5));
  struct Case {
    const char* input;
    const char* err;
  };
  for (const Case& c :
       {Case{"p.m2v", "file name: p.m2v\nvideo stream not compliant\n"},
        Case{"av.mpg", "file name: av.mpg\nvideo stream not compliant\n"},
        Case{"cut.m2v", "file name: cut.m2v\ninvalid data file\nthe input ends inside picture 2\n"},
        Case{"short.m2v",
             "file name: short.m2v\ninvalid data file\nthe input ends inside picture 3\n"}}) {
    const ProcessResult r = w.kelmux({"c", c.input});
    EXPECT_EQ(r.status, 255) << c.input;
    EXPECT_EQ(r.err, c.err);
  }
}

// Without its sequence end code, as ffmpeg writes it, a stream converts to
// the file of the same stream closed by the end code.
TEST(ConvertCommand, StreamWithoutEndCodeConvertsWhole) {
  Workspace w;
  const Bytes stream = read_bytes(media_path("duv_m2_fine_dc11.m2v"));
  write_bytes(w.dir.file("open.m2v"), Bytes(stream.begin(), stream.end() - 4));
  const ProcessResult r = w.kelmux({"c", "open.m2v"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(w.dir.file("open.duv")), expected_duv("duv_m2_fine_dc11.m2v"));
}

} // namespace
