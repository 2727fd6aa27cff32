// kelmux without arguments starts the real kelmuxw beside it (on the offscreen
// platform), waits for it, and exits 0 once the GUI has closed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first process whose parent is parent, or 0.
pid_t child_of(pid_t parent) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      return std::stoi(name);
  }
  return 0;
}

// True once the process catches signal.
bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

template <class Ready> bool wait_until(Ready ready) {
  for (auto waited = 0ms; waited < 60s; waited += 20ms) {
    if (ready())
      return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

} // namespace

TEST(GuiStart, NoArgumentsStartsTheRealGuiAndWaitsUntilItCloses) {
  ScratchDir install, work, config;
  for (const std::string& program : {kelmux_path(), std::string(KELMUXW_BIN)})
    fs::copy_file(program, install.file(fs::path(program).filename()));

  std::vector<std::string> env_text{"XDG_CONFIG_HOME=" + config.path(),
                                    "QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
      env_text.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& entry : env_text)
    env.push_back(entry.data());
  env.push_back(nullptr);
  std::string program = install.file("kelmux");
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, work.path().c_str());
  pid_t kelmux = 0;
  ASSERT_EQ(posix_spawn(&kelmux, program.c_str(), &actions, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  pid_t gui = 0;
  const bool gui_ready = wait_until([&] {
    gui = gui != 0 ? gui : child_of(kelmux);
    return gui != 0 && catches(gui, SIGTERM);
  });
  if (!gui_ready)
    kill(kelmux, SIGKILL);
  ASSERT_TRUE(gui_ready) << "kelmuxw did not come up";
  int status = 0;
  EXPECT_EQ(waitpid(kelmux, &status, WNOHANG), 0) << "kelmux must wait for the GUI";

  // A terminate request closes the GUI's window as its close box does.
  ASSERT_EQ(kill(gui, SIGTERM), 0);
  ASSERT_EQ(waitpid(kelmux, &status, 0), kelmux);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The GUI ran in the caller's folder and stored it as the output folder at exit.
  const std::string ini = read_text(config.file("Tenvar Development/kelmux GUI.ini"));
  EXPECT_NE(ini.find("OutputFolder=" + fs::canonical(work.path()).string() + "\n"),
            std::string::npos)
      << ini;
}
