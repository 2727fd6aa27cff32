// No command destroys a user's file: an output that is one of the inputs
// (under its own name, a hard link or a symbolic link) is refused, and a
// missing input is reported before any output is created or truncated. Every
// case checks the status, the message and the bytes of every file in the
// work folder, which must be exactly as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/folder_snapshot.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// The inputs of the cases: an intra-only video, raw PCM, a WAV file, a data
// file, mux files naming them, and files a user keeps. duvview refuses before
// it reads anything, so its DUV input need not hold frames.
void lay_inputs(const ScratchDir& work) {
  fs::copy_file(media_path("intra_176x144.m2v"), work.file("v.m2v"));
  fs::copy_file(media_path("plain_16k_stereo_s16le.raw"), work.file("s.raw"));
  fs::copy_file(media_path("sine_48k_stereo.wav"), work.file("sine.wav"));
  fs::copy_file(media_path("mux_data.bin"), work.file("d.zms"));
  write_text(work.file("v.duv"), "the DUV file duvview reads");
  write_text(work.file("good.duv"), "a DUV file the user keeps");
  write_text(work.file("good.ads"), "an ADS file the user keeps");
  write_text(work.file("data.mux"), "zms\nstream data:1\ninput \"d.zms\"\nrate 100000\nend\nend\n");
  write_text(work.file("video.mux"), "zms\nstream video:0\ninput \"v.m2v\"\nend\nend\n");
}

// How the output names the input it must not be.
enum class Alias { same_name, hard_link, symbolic_link };

struct GuardCase {
  std::string name;
  bool duvview; // else kelmux
  std::vector<std::string> args;
  std::string input;  // the input the output aliases; empty: the output is not an alias
  std::string output; // the output argument
  Alias alias;
  std::string err;
  int status;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

std::string kelmux_refusal(const std::string& output) {
  return "file name: " + output + "\ninvalid parameter\n";
}

// Each command with the output aliasing one of its inputs, three ways.
std::vector<GuardCase> alias_cases() {
  struct Command {
    std::string name;
    bool duvview;
    std::vector<std::string> args; // the output argument follows
    std::string input;
  };
  const std::vector<Command> commands = {
      {"encode_raw", false, {"e", "-o", "-sr:8000", "-mn", "s.raw"}, "s.raw"},
      {"encode_wave", false, {"e", "-o", "-a", "sine.wav"}, "sine.wav"},
      {"convert", false, {"c", "-o", "v.m2v"}, "v.m2v"},
      {"mux_data_input", false, {"m", "-o", "data.mux"}, "d.zms"},
      {"mux_video_input", false, {"m", "-o", "video.mux"}, "v.m2v"},
      {"mux_file_itself", false, {"m", "-o", "data.mux"}, "data.mux"},
      {"duvview", true, {"v.duv"}, "v.duv"},
  };
  const std::pair<Alias, std::string> aliases[] = {
      {Alias::same_name, "same_name"},
      {Alias::hard_link, "hard_link"},
      {Alias::symbolic_link, "symbolic_link"},
  };
  std::vector<GuardCase> cases;
  for (const Command& command : commands) {
    for (const auto& [alias, word] : aliases) {
      const std::string output = alias == Alias::same_name ? command.input : "alias.out";
      std::vector<std::string> args = command.args;
      args.push_back(output);
      const std::string err =
          command.duvview
              ? "duvview: " + output + " is the input file itself; name another output\n"
              : kelmux_refusal(output);
      cases.push_back({command.name + "_" + word, command.duvview, args, command.input, output,
                       alias, err, command.duvview ? 1 : 255});
    }
  }
  // Without -o, and spelled through the folder: still the same file.
  cases.push_back({"convert_no_overwrite_other_spelling",
                   false,
                   {"c", "v.m2v", "./v.m2v"},
                   "",
                   "./v.m2v",
                   Alias::same_name,
                   kelmux_refusal("./v.m2v"),
                   255});
  return cases;
}

// A missing input is named and nothing is created or truncated.
std::vector<GuardCase> missing_input_cases() {
  const std::string typo_m2v = "file name: typo.m2v\nfile not exist\n";
  const std::string typo_wav = "file name: typo.wav\nfile not exist\n";
  const std::string typo_zms = "file name: typo.zms\nfile not exist\n";
  return {
      {"convert_over_existing",
       false,
       {"c", "-o", "typo.m2v", "good.duv"},
       "",
       "good.duv",
       Alias::same_name,
       typo_m2v,
       255},
      {"convert_default_name",
       false,
       {"c", "typo.m2v"},
       "",
       "typo.duv",
       Alias::same_name,
       typo_m2v,
       255},
      {"convert_zms_over_existing",
       false,
       {"c", "-o", "typo.zms", "good.duv"},
       "",
       "good.duv",
       Alias::same_name,
       typo_zms,
       255},
      {"encode_over_existing",
       false,
       {"e", "-o", "typo.wav", "good.ads"},
       "",
       "good.ads",
       Alias::same_name,
       typo_wav,
       255},
      {"encode_default_name",
       false,
       {"e", "typo.wav"},
       "",
       "typo.ads",
       Alias::same_name,
       typo_wav,
       255},
      {"encode_adpcm_default_name",
       false,
       {"e", "-a", "typo.wav"},
       "",
       "typo.ads",
       Alias::same_name,
       typo_wav,
       255},
  };
}

class OutputGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(OutputGuard, RefusesAndLeavesEveryFileAsItWas) {
  const GuardCase& c = GetParam();
  ScratchDir work, tmp;
  ASSERT_NO_FATAL_FAILURE(lay_inputs(work));
  if (c.alias == Alias::hard_link)
    fs::create_hard_link(work.file(c.input), work.file(c.output));
  if (c.alias == Alias::symbolic_link)
    fs::create_symlink(c.input, work.file(c.output));
  const auto before = snapshot(work);

  std::vector<std::string> argv{c.duvview ? DUVVIEW_BIN : kelmux_path()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ProcessResult r = run_process(argv, work.path(), {"TMPDIR=" + tmp.path()});

  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(snapshot(work), before);
  EXPECT_EQ(tmp.list(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(OutputIsAnInput, OutputGuard, testing::ValuesIn(alias_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(MissingInput, OutputGuard, testing::ValuesIn(missing_input_cases()),
                         [](const auto& info) { return info.param.name; });

// The guard refuses only the same file: a distinct output beside the input,
// also one reached through a link to another file, is written as before.
TEST(OutputGuard, DistinctOutputsAreStillWritten) {
  ScratchDir work;
  ASSERT_NO_FATAL_FAILURE(lay_inputs(work));
  fs::create_symlink("good.duv", work.file("link.duv"));
  ProcessResult r = run_kelmux({"c", "-o", "v.m2v", "link.duv"}, work.path());
  EXPECT_EQ(r.status, 0) << r.err;
  r = run_kelmux({"c", "v.m2v", "plain.duv"}, work.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(work.file("good.duv")), read_bytes(work.file("plain.duv")));
  EXPECT_TRUE(fs::is_symlink(work.file("link.duv")));
}

} // namespace
