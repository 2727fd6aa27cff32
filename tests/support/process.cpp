/*
 * Starts child programs with fork and exec, and turns their end into a ProcessResult. Output goes
 * to temporary files instead of pipes, so a child with much output never blocks on a reader, and
 * the text is read back after the end. The value -1 in status_ means the child is not reaped yet;
 * running() and wait() both rely on it to reap only once.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>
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
    // The rewind makes repeated calls return the full text. The child shares this file offset, so
    // it must have ended first, or its next output would land in the wrong place.
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      s.append(buffer, n);
    return s;
  }
};

} // namespace

struct StartedProcess::Captures {
  Capture out;
  Capture err;
};

namespace {

// This process's environment with the NAME=value entries of env in place of
// those of the same names, null-terminated for execvpe.
std::vector<char*> child_environment(const std::vector<std::string>& env) {
  std::vector<char*> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The '=' stays part of the name, so an entry "PATH=/bin" is replaced by "PATH=/opt" but not
    // by "PATHS=/opt".
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& wanted : env)
      replaced = replaced || std::string_view(wanted).starts_with(name);
    if (!replaced)
      entries.push_back(*e);
  }
  // These pointers borrow the strings of env, which must stay alive and unchanged until the exec.
  for (const std::string& wanted : env)
    entries.push_back(const_cast<char*>(wanted.c_str()));
  entries.push_back(nullptr);
  return entries;
}

} // namespace

StartedProcess::StartedProcess(const std::vector<std::string>& argv, const std::string& cwd,
                               const std::vector<std::string>& env)
    : captures_(std::make_unique<Captures>()) {
  if (captures_->out.file == nullptr || captures_->err.file == nullptr)
    throw std::runtime_error("tmpfile failed");
  // Everything the child needs is made before the fork: a child of a
  // process with other threads (Qt's, the sanitizers') may only make
  // async-signal-safe calls, so it must not allocate.
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> environment = child_environment(env);
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  if (pid_ != 0)
    return;
  // Ignored signals stay ignored across exec, and so does the blocked mask cleared below. SIGKILL
  // and SIGSTOP cannot be changed; those calls just fail.
  for (int number = 1; number < NSIG; ++number)
    std::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int null_in = ::open("/dev/null", O_RDONLY);
  ::dup2(null_in, 0);
  ::dup2(::fileno(captures_->out.file), 1);
  ::dup2(::fileno(captures_->err.file), 2);
  // _exit ends the child without running the exit handlers and destructors copied from the test
  // process. Status 126 means the folder could not be entered, 127 that the program could not be
  // started.
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
    ::_exit(126);
  ::execvpe(args[0], args.data(), environment.data());
  ::_exit(127);
}

StartedProcess::~StartedProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child so that no zombie is left.
    wait();
  }
}

bool StartedProcess::running() {
  if (status_ != -1)
    return false;
  // With WNOHANG, waitpid gives 0 while the child runs. A local takes the status so that status_
  // keeps its -1 until the child is reaped.
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_)
    return true;
  status_ = status;
  return false;
}

ProcessResult StartedProcess::wait(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (running()) {
    ADD_FAILURE() << "process " << pid_ << " still running after " << seconds << " s; killed";
    ::kill(pid_, SIGKILL);
  }
  // Reaps the child if that is still to be done. After the kill above, the result normally has
  // status 137 (128 + 9) and the output written so far.
  return wait();
}

ProcessResult StartedProcess::wait() {
  // A signal can interrupt waitpid, so EINTR tries again. A child already reaped by running()
  // skips the call.
  while (status_ == -1 && ::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  ProcessResult result;
  result.out = captures_->out.text();
  result.err = captures_->err.text();
  result.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  return result;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::vector<std::string>& env) {
  return StartedProcess(argv, cwd, env).wait();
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
  // An exit status keeps only its low eight bits, so a case that expects -1 compares with 255.
  EXPECT_EQ(r.status, c.status & 0xFF);
}
