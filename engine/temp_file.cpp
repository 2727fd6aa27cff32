#include "engine/temp_file.h"

#include <cerrno>
#include <cstdio>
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

// Makes the file of the pattern (ending in XXXXXX), open in file when not
// null; failures to make it and of the file are reported on blame.
EngineResult create_from_pattern(const std::string& pattern, const std::string& blame,
                                 std::string& path, EngineFile** file) {
  if (file != nullptr)
    *file = nullptr;
  return guard_allocation([&]() -> EngineResult {
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // Nothing below allocates once the file exists.
    std::string blamed = blame;
    path.reserve(pattern.size());
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
      EngineResult code = map_system_error(errno);
      note_failed_file(blame, code);
      return code;
    }
    path.assign(buffer.data());
    // Whoever opens it, a failure of the file is one of blame.
    blame_failures_on(path, blame);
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
    handle->blame = std::move(blamed);
    *file = handle;
    return 0;
  });
}

} // namespace

EngineResult temp_file_create(std::string& path, EngineFile** file) {
  return guard_allocation([&]() -> EngineResult {
    const std::string folder = temp_folder();
    std::string pattern = folder;
    if (pattern.back() != '/')
      pattern += '/';
    return create_from_pattern(pattern + "kelmux-XXXXXX", folder, path, file);
  });
}

void temp_file_remove(std::string& path) {
  if (path.empty())
    return;
  ::unlink(path.c_str());
  stop_blaming(path);
  path.clear();
}
