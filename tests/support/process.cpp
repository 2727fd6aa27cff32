#include "tests/support/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/files.h"

namespace {

// A file that collects one output stream of the child.
struct Capture {
  std::FILE* file = std::tmpfile();
  ~Capture() {
    if (file != nullptr)
      std::fclose(file);
  }
  std::string text() const {
    std::string s;
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      s.append(buffer, n);
    return s;
  }
};

} // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::vector<std::string>& env) {
  Capture out, err;
  if (out.file == nullptr || err.file == nullptr)
    throw std::runtime_error("tmpfile failed");
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    ::dup2(::fileno(out.file), 1);
    ::dup2(::fileno(err.file), 2);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
      ::_exit(126);
    for (const std::string& e : env)
      ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProcessResult result;
  result.out = out.text();
  result.err = err.text();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string kelmux_path() { return KELMUX_BIN; }

ProcessResult run_kelmux(const std::vector<std::string>& args, const std::string& cwd,
                         const std::vector<std::string>& env) {
  std::vector<std::string> argv{kelmux_path()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, cwd, env);
}

void expect_cli_case(const CliCase& c) {
  ScratchDir dir;
  for (const auto& [name, content] : c.files)
    write_text(dir.file(name), content);
  ProcessResult r = run_kelmux(c.args, dir.path());
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status & 0xFF);
}
