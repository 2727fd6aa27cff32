// An encode that hits the file size limit (ulimit -f) fails with "file write
// error" on its output and leaves no file at the output's name, nor any
// temporary file; the same encode without a limit writes the whole file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLimitBytes = 40 * 1024;

struct LimitCase {
  std::string name;
  std::vector<std::string> options;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class WriteLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(WriteLimit, LeavesNoCutFile) {
  const LimitCase& c = GetParam();
  ScratchDir work, tmp;
  fs::copy_file(media_path("sine_48k_stereo.wav"), work.file("sine.wav"));
  const Bytes input = read_bytes(work.file("sine.wav"));
  std::vector<std::string> args{"e"};
  args.insert(args.end(), c.options.begin(), c.options.end());

  std::vector<std::string> whole = args;
  whole.insert(whole.end(), {"sine.wav", "whole.ads"});
  ProcessResult r = run_kelmux(whole, work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes full = read_bytes(work.file("whole.ads"));
  ASSERT_GT(full.size(), kLimitBytes);

  std::string command = "ulimit -f " + std::to_string(kLimitBytes / 1024) + "; exec \"$0\"";
  for (std::size_t i = 0; i < args.size(); ++i)
    command += " \"$" + std::to_string(i + 1) + "\"";
  command += " sine.wav cut.ads";
  std::vector<std::string> argv{"bash", "-c", command, kelmux_path()};
  argv.insert(argv.end(), args.begin(), args.end());
  r = run_process(argv, work.path(), {"TMPDIR=" + tmp.path()});

  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "file name: cut.ads\nfile write error\n");
  EXPECT_EQ(work.list(), (std::vector<std::string>{"sine.wav", "whole.ads"}));
  EXPECT_EQ(read_bytes(work.file("sine.wav")), input);
  EXPECT_EQ(tmp.list(), std::vector<std::string>{});
}

// 16-bit PCM writes its body as it goes; ADPCM writes it only when the
// interleaving starts, after both channels (27,472 bytes each, below the
// limit) are in their temporary files.
INSTANTIATE_TEST_SUITE_P(Encode, WriteLimit,
                         testing::Values(LimitCase{"pcm", {}}, LimitCase{"adpcm", {"-a"}}),
                         [](const auto& info) { return info.param.name; });

} // namespace
