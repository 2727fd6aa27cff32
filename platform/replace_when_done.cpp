#include "platform/replace_when_done.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The temporary files being written, for a signal handler to remove. Each
// slot holds a copy of a path made with strdup, or null. A program writes
// far fewer files at a time than there are slots; one beyond them is only
// not removed by a signal.
constexpr std::size_t kSlots = 256;
std::atomic<char*> pending_paths[kSlots];

void remember(const std::string& path) {
  char* copy = ::strdup(path.c_str());
  if (copy == nullptr)
    return;
  for (std::atomic<char*>& slot : pending_paths) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy))
      return;
  }
  std::free(copy);
}

void forget(const std::string& path) {
  for (std::atomic<char*>& slot : pending_paths) {
    char* held = slot.load();
    if (held != nullptr && path == held && slot.compare_exchange_strong(held, nullptr)) {
      std::free(held);
      return;
    }
  }
}

// The permissions a new file gets: read and write for all, less the umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file a link names, or path itself.
std::string followed(const char* path) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path, resolved) != nullptr)
    return resolved;
  return path;
}

int open_in_place(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Makes ".<name>-XXXXXX" beside target with the given permissions.
int create_beside(const std::string& target, mode_t mode, std::string& temporary) {
  const std::size_t slash = target.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  std::string pattern = target.substr(0, name) + "." + target.substr(name) + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0)
    return -1;
  temporary.assign(buffer.data());
  remember(temporary);
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    forget(temporary);
    temporary.clear();
    errno = error;
    return -1;
  }
  return fd;
}

extern "C" void discard_and_stop(int number) {
  replacement_discard_all_pending();
  // The handler was reset to the default; the signal, blocked until this
  // returns, then ends the program as it would have.
  ::raise(number);
}

} // namespace

int replacement_open(const char* path, bool overwrite, PendingReplacement& pending) {
  replacement_discard(pending);
  pending.target.clear();
  struct stat st {};
  const bool exists = ::stat(path, &st) == 0;
  struct stat link {};
  if (!overwrite && (exists || ::lstat(path, &link) == 0)) {
    errno = EEXIST;
    return -1;
  }
  if (exists && !S_ISREG(st.st_mode))
    return open_in_place(path);
  std::string target = followed(path);
  if (exists && ::access(target.c_str(), W_OK) != 0)
    return -1;
  const int fd =
      create_beside(target, exists ? st.st_mode & 07777 : new_file_mode(), pending.temporary);
  if (fd >= 0)
    pending.target = std::move(target);
  return fd;
}

bool replacement_commit(PendingReplacement& pending) {
  if (pending.temporary.empty())
    return true;
  if (::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
    const int error = errno;
    replacement_discard(pending);
    errno = error;
    return false;
  }
  forget(pending.temporary);
  pending.temporary.clear();
  return true;
}

void replacement_discard(PendingReplacement& pending) {
  if (pending.temporary.empty())
    return;
  const int error = errno;
  ::unlink(pending.temporary.c_str());
  forget(pending.temporary);
  pending.temporary.clear();
  errno = error;
}

void replacement_discard_all_pending() {
  for (std::atomic<char*>& slot : pending_paths)
    if (const char* path = slot.load(); path != nullptr)
      ::unlink(path);
}

void replacement_discard_on_stop_signals() {
  struct sigaction action {};
  action.sa_handler = discard_and_stop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      ::sigaction(number, &action, nullptr);
  }
}
