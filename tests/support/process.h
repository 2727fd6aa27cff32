// Running programs from tests: the built kelmux, ffmpeg, sox and friends.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1; // the exit status 0..255; 128 + N when killed by signal N
};

// Runs argv[0] (searched in PATH) in cwd (empty: the current folder) with
// extra NAME=VALUE environment entries; standard input is empty.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd = {},
                          const std::vector<std::string>& env = {});

// A program started without waiting for it; standard input is empty and
// standard output and error are collected until it ends. Like a shell's
// foreground command it starts with the default action for every signal.
class StartedProcess {
public:
  StartedProcess(const std::vector<std::string>& argv, const std::string& cwd = {},
                 const std::vector<std::string>& env = {});
  ~StartedProcess(); // a process still running is killed
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  int pid() const { return pid_; }
  // False once the process has ended (it is then reaped).
  bool running();
  // Waits for the end.
  ProcessResult wait();
  // Waits up to seconds for the end; a process still running then is killed
  // and the test fails.
  ProcessResult wait(double seconds);

private:
  struct Captures;
  std::unique_ptr<Captures> captures_;
  int pid_ = -1;
  int status_ = -1; // the status word of waitpid once reaped
};

// The kelmux program of this build.
std::string kelmux_path();
ProcessResult run_kelmux(const std::vector<std::string>& args, const std::string& cwd = {},
                         const std::vector<std::string>& env = {});

// One end-to-end case of the kelmux command line: files laid into a scratch
// folder that is the working folder, the arguments, and what must come back.
struct CliCase {
  std::string name; // a test-name suffix: letters, digits, underscores
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files; // name, content
  std::string out;
  std::string err;
  int status = 0;
};

// gtest prints a case by its name.
inline void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

// Runs the case and checks standard output, standard error and the status.
void expect_cli_case(const CliCase& c);
// gtest parameter names for CliCase tables.
struct CliCaseName {
  std::string operator()(const auto& info) const { return info.param.name; }
};
