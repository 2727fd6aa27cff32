// The file named in a failure message is the one at fault: the temporary
// folder when a temporary file cannot be made or written (not the input or
// output, which are fine), the demultiplexer's output rather than its input,
// and a path too long for the system as it was refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/guarded_run.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// The file-name line is formatted in 256 bytes: a longer name is cut.
std::string file_name_line(const std::string& name) {
  return ("file name: " + name).substr(0, 255) + "\n";
}

// A folder no file can be made in: a scratch folder without write
// permission or, for root (whom permissions do not stop), the kernel's /sys.
std::string read_only_folder(const ScratchDir& dir) {
  if (::geteuid() == 0)
    return "/sys";
  const std::string folder = dir.file("read-only");
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0555);
  return folder;
}

enum class Temp { missing, read_only, full };

struct TempCase {
  const char* name;
  std::vector<std::string> args;
  std::string after; // what follows the two lines of the message
};

void PrintTo(const TempCase& c, std::ostream* os) { *os << c.name; }

// Each command makes a temporary file before it writes 512 bytes anywhere
// else: the video's picture index, the video of a program stream, the first
// channel of an ADPCM encoding.
const TempCase kTempCases[] = {
    {"mux_picture_index", {"m", "m.txt"}, "m.txt (3) : invalid stream input file\n"},
    {"convert_program_stream", {"c", "-zms", "av.mpg"}, ""},
    {"encode_adpcm_channel", {"e", "-a", "s.wav"}, ""},
};

class TemporaryFolder : public testing::TestWithParam<std::tuple<TempCase, Temp>> {};

TEST_P(TemporaryFolder, IsNamedWhenItFails) {
  const auto& [c, temp] = GetParam();
  ScratchDir dir;
  std::filesystem::copy_file(media_path("mux_ibp_352x288.m2v"), dir.file("v.m2v"));
  std::filesystem::copy_file(media_path("av.mpg"), dir.file("av.mpg"));
  std::filesystem::copy_file(media_path("sine_48k_stereo.wav"), dir.file("s.wav"));
  write_text(dir.file("m.txt"), "zms\nstream video\ninput v.m2v\nend\nend\n");
  ScratchDir temp_dir;
  std::string folder = temp_dir.file("none");
  const char* message = "file not exist";
  Guard guard;
  if (temp == Temp::read_only) {
    folder = read_only_folder(temp_dir);
    message = "access denied";
  } else if (temp == Temp::full) {
    // No file may grow past 512 bytes: the messages fit, the temporary file does not.
    folder = temp_dir.path();
    guard.file_size = 512;
    message = "file write error";
  }
  guard.env = {"TMPDIR=" + folder};
  GuardedRun run = run_kelmux_guarded(c.args, dir.path(), guard);
  EXPECT_EQ(run.result.status, 255);
  EXPECT_EQ(run.result.err, file_name_line(folder) + message + "\n" + c.after);
  EXPECT_LT(run.seconds, kRefusalSeconds);
  if (temp == Temp::full) {
    EXPECT_EQ(temp_dir.list(), std::vector<std::string>{}); // the temporary file is gone
  }
}

std::string temp_case_name(const testing::TestParamInfo<std::tuple<TempCase, Temp>>& info) {
  static const char* const kTemps[] = {"missing", "read_only", "full"};
  return std::string(std::get<0>(info.param).name) + "_" +
         kTemps[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryFolder,
                         testing::Combine(testing::ValuesIn(kTempCases),
                                          testing::Values(Temp::missing, Temp::read_only,
                                                          Temp::full)),
                         temp_case_name);

// The system takes paths of up to 4095 bytes. A folder path of length bytes in components of at
// most 200 bytes, none of which exists: each part a valid name, the path as long as asked.
std::string long_folder(std::size_t length) {
  std::string path = "long";
  while (path.size() < length)
    path += "/" + std::string(200, 'p');
  path.resize(length);
  return path;
}

struct DemuxCase {
  const char* name;
  std::string folder; // the output folder; "" for the read-only one
  std::string output; // the output named, within the folder
  const char* message;
};

void PrintTo(const DemuxCase& c, std::ostream* os) { *os << c.name; }

const DemuxCase kDemuxCases[] = {
    {"read_only_folder", "", "/av_video_0.m2v", "access denied"},
    {"missing_folder", "none", "/av_video_0.m2v", "file not exist"},
    {"name_too_long_for_the_system", std::string(300, 'n'), "/av_video_0.m2v", "operation failed"},
    {"path_too_long_for_the_system", long_folder(4090), "/av_video_0.m2v", "invalid parameter"},
};

class DemuxOutput : public testing::TestWithParam<DemuxCase> {};

TEST_P(DemuxOutput, IsNamedWhenItFails) {
  const DemuxCase& c = GetParam();
  ScratchDir dir;
  std::filesystem::copy_file(media_path("av.mpg"), dir.file("av.mpg"));
  const std::string folder = c.folder.empty() ? read_only_folder(dir) : c.folder;
  GuardedRun run = run_kelmux_guarded({"d", "-d", folder, "av.mpg"}, dir.path());
  EXPECT_EQ(run.result.status, 255);
  EXPECT_EQ(run.result.err, file_name_line(folder + c.output) + c.message + "\n");
  EXPECT_LT(run.seconds, kRefusalSeconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, DemuxOutput, testing::ValuesIn(kDemuxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MuxOutput, TooLongForTheSystemIsNamed) {
  ScratchDir dir;
  write_text(dir.file("m.txt"), "zms\nstream data\ninput d.dat\nrate 100\nend\nend\n");
  write_text(dir.file("d.dat"), "data");
  const std::string output = std::string(300, 'o') + ".zms";
  GuardedRun run = run_kelmux_guarded({"m", "m.txt", output}, dir.path());
  EXPECT_EQ(run.result.status, 255);
  EXPECT_EQ(run.result.err, file_name_line(output) + "operation failed\n");
  EXPECT_LT(run.seconds, kRefusalSeconds);
}

TEST(MuxOutput, FolderMakingThePathTooLongIsNamedWithThePath) {
  ScratchDir dir;
  write_text(dir.file("m.txt"), "zms\nstream data\ninput d.dat\nrate 100\nend\nend\n");
  write_text(dir.file("d.dat"), "data");
  const std::string folder = long_folder(4090);
  GuardedRun run = run_kelmux_guarded({"m", "-d", folder, "m.txt"}, dir.path());
  EXPECT_EQ(run.result.status, 255);
  EXPECT_EQ(run.result.err, file_name_line(folder + "/m.zms") + "invalid parameter\n");
}

} // namespace
