#include "engine/temp_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "engine/failure_note.h"
#include "engine/record.h"

namespace {

std::string temp_folder() {
  const char* dir = std::getenv("TMPDIR");
  return (dir != nullptr && dir[0] != '\0') ? dir : "/tmp";
}

} // namespace

EngineResult temp_file_create(std::string& path, EngineFile** file) {
  if (file != nullptr)
    *file = nullptr;
  return guard_allocation([&]() -> EngineResult {
    const std::string folder = temp_folder();
    std::string name = folder;
    if (name.back() != '/')
      name += '/';
    name += "kelmux-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // Nothing below allocates once the file exists.
    std::string blame = folder;
    path.reserve(name.size());
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
      EngineResult code = map_system_error(errno);
      note_failed_file(folder, code);
      return code;
    }
    path.assign(buffer.data());
    // Whoever opens it, a failure of the file is one of the temporary folder.
    blame_failures_on(path, folder);
    if (file == nullptr) {
      ::close(fd);
      return 0;
    }
    EngineFile* handle = record_new<EngineFile>();
    if (handle == nullptr) {
      ::close(fd);
      temp_file_remove(path);
      return ERR_OUT_OF_MEMORY;
    }
    handle->fd = fd;
    handle->blame = std::move(blame);
    *file = handle;
    return 0;
  });
}

void temp_file_remove(std::string& path) {
  if (path.empty())
    return;
  ::unlink(path.c_str());
  stop_blaming(path);
  path.clear();
}
