/*
 * Finds the GUI program beside the running executable, starts it with the same environment and
 * blocks until it ends, without passing on its exit status.
 */
#include "console/gui_launcher.h"

#include <cerrno>
#include <climits>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The running program's folder, with its trailing separator.
std::string own_folder() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from n.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return {};
  std::string self(path, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/') + 1);
}

} // namespace

bool start_gui_and_wait() {
  std::string folder = own_folder();
  if (folder.empty())
    return false;
  std::string gui = folder + "kelmuxw";
  if (::access(gui.c_str(), X_OK) != 0)
    return false;
  char* argv[] = {gui.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, gui.c_str(), nullptr, nullptr, argv, environ) != 0)
    return false;
  int status = 0;
  // A signal can interrupt the wait, which is then taken up again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}
