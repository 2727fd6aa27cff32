// kelmux mux from the command line: output names, overwrite, messages and
// exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// The input is a relative name, so the folder a test runs in decides which file is read. A data
// stream can't go without its rate line. The first end closes the stream, the second the program.
const char kMuxFile[] = "zms\nstream data\ninput \"d.bin\"\nrate 1000\nend\nend\n";

const CliCase kCases[] = {
    {"no_target", {"m"}, {}, "", "need a direction file name\n", 255},
    {"missing_mux_file",
     {"mux", "none.txt"},
     {},
     "",
     "none.txt (0) : cannot open direction file\n",
     255},
    {"missing_input",
     {"m", "a.txt"},
     {{"a.txt", "zms\nstream duv:2\n\ninput none.duv\n"}},
     "",
     "file name: none.duv\nfile not exist\na.txt (4) : invalid stream input file\n",
     255},
    {"data_without_rate",
     {"m", "a.txt"},
     {{"a.txt", "zms\nstream data\ninput d.bin\nend\nend\n"}, {"d.bin", "x"}},
     "",
     "file name: d.bin\ninvalid parameter\n"
     "this stream has no rate: a DUV or data stream needs a rate line\n",
     255},
    {"rate_over_program_rate",
     {"m", "a.txt"},
     {{"a.txt", "zms\nrate 10\nstream data\ninput d.bin\nrate 11\nend\nend\n"}, {"d.bin", "x"}},
     "",
     "file name: a.zms\nrate limit over\n",
     255},
    {"output_exists",
     {"m", "a.txt"},
     {{"a.txt", kMuxFile}, {"d.bin", "x"}, {"a.zms", "old"}},
     "",
     "file name: a.zms\nfile already exist\n",
     255},
    {"verbose",
     {"m", "-v", "a.txt"},
     {{"a.txt", kMuxFile}, {"d.bin", std::string(100, 'x')}},
     "check data stream...\ninput file: d.bin\n",
     "start mux...\n**************************************************\n",
     0},
};

class MuxCommandTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(MuxCommandTest, Case) { expect_cli_case(GetParam()); }

// A relative input is the file beside the mux file; where there is none, the
// one in the working folder, as older scripts expect. -v says which.
TEST(MuxCommandInputs, RelativeInputsBesideTheMuxFileThenInTheWorkingFolder) {
  struct Case {
    bool beside;
    bool working;
    const char* used; // the path -v names
  };
  const Case cases[] = {
      {true, false, "movies/d.bin"},
      {false, true, "d.bin"},
      {true, true, "movies/d.bin"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps a d.bin of an earlier case from being found.
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("movies"));
    write_text(dir.file("movies/a.txt"), kMuxFile);
    if (c.beside)
      write_text(dir.file("movies/d.bin"), std::string(100, 'b'));
    if (c.working)
      write_text(dir.file("d.bin"), std::string(100, 'w'));
    // The command runs in the scratch folder, so the mux file lies in movies while the working
    // folder is its parent.
    const ProcessResult r = run_kelmux({"m", "-v", "movies/a.txt"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // The prefix and the newline pin the whole path: "d.bin" alone doesn't match a line that names
    // "movies/d.bin".
    EXPECT_NE(r.out.find(std::string("input file: ") + c.used + "\n"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, MuxCommandTest, ::testing::ValuesIn(kCases), CliCaseName());

TEST(MuxCommandFiles, OutputNamesAndOverwrite) {
  ScratchDir dir;
  write_text(dir.file("a.txt"), kMuxFile);
  write_bytes(dir.file("d.bin"), Bytes(5000, 0x5A));

  // The base name of the mux file with .zms, in the -d folder.
  ProcessResult r = run_kelmux({"m", "-d", "out", "a.txt"}, dir.path());
  // The command doesn't create a missing output folder; it fails, and the test makes the folder
  // itself.
  ASSERT_EQ(r.status, 255) << "the output folder does not exist yet";
  run_process({"mkdir", "out"}, dir.path());
  r = run_kelmux({"m", "-d", "out", "a.txt"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  Bytes first = read_bytes(dir.file("out/a.zms"));
  // The 5000 bytes fit in one pack of 16384 bytes, which the 4-byte end code follows.
  EXPECT_EQ(first.size(), 16384u + 4);

  // A second target names the output; -o replaces an existing one.
  write_text(dir.file("named.zms"), "old");
  r = run_kelmux({"m", "-o", "a.txt", "named.zms"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(dir.file("named.zms")), first);
  // With -d or a second target, nothing may appear under the default name in the working folder.
  EXPECT_FALSE(file_exists(dir.file("a.zms")));
}

} // namespace

namespace {

// The picture index of a video input lives in TMPDIR only while it is made.
TEST(MuxCommandFiles, NoTemporaryFileIsLeft) {
  ScratchDir dir;
  ScratchDir tmp;
  write_text(dir.file("good.txt"),
             "zms\nstream video\ninput \"" + media_path("intra_176x144.m2v") + "\"\nend\nend\n");
  // The mux file names itself as its video input: the file exists but holds no video stream.
  write_text(dir.file("bad.txt"), "zms\nstream video:1\ninput \"bad.txt\"\nend\nend\n");
  write_text(dir.file("late.txt"),
             "zms\nstream video\ninput \"" + media_path("intra_176x144.m2v") + "\"\nend\nfoo\n");
  const std::vector<std::string> env = {"TMPDIR=" + tmp.path()};

  ProcessResult r = run_kelmux({"m", "good.txt"}, dir.path(), env);
  EXPECT_EQ(r.status, 0) << r.err;
  r = run_kelmux({"m", "bad.txt"}, dir.path(), env);
  EXPECT_EQ(r.err,
            "file name: bad.txt\ninvalid video stream\nbad.txt (3) : invalid stream input file\n");
  r = run_kelmux({"m", "late.txt"}, dir.path(), env);
  EXPECT_EQ(r.err, "late.txt (5) : unexpected token [zms]\n");
  // Looked at once after a successful run and two failed ones, so a file left by any of the three
  // is noticed.
  EXPECT_TRUE(tmp.list().empty());
}

} // namespace
