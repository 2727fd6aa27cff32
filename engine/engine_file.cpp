#include "engine/engine_file.h"

#include "engine/record.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

EngineResult map_system_error(int error) {
  switch (error) {
  case ENOENT:
  case ENOTDIR:
    return ERR_FILE_NOT_EXIST;
  case EBADF:
  case EINVAL:
    return ERR_INVALID_PARAMETER;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
    return ERR_ACCESS_DENIED;
  case EEXIST:
    return ERR_FILE_ALREADY_EXIST;
  case ENOSPC:
  case EDQUOT:
    return ERR_DISK_FULL;
  default:
    return ERR_OPERATION_FAILED;
  }
}

namespace {

EngineResult wrap_descriptor(int fd, EngineFile** file) {
  EngineFile* handle = record_new<EngineFile>();
  if (handle == nullptr) {
    ::close(fd);
    return ERR_OUT_OF_MEMORY;
  }
  handle->fd = fd;
  *file = handle;
  return 0;
}

int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

} // namespace

EngineResult open_read(const char* path, EngineFile** file) {
  *file = nullptr;
  int fd = open_retrying(path, O_RDONLY, 0);
  if (fd < 0)
    return map_system_error(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) { // a folder is no file to read
    ::close(fd);
    return ERR_ACCESS_DENIED;
  }
  return wrap_descriptor(fd, file);
}

EngineResult open_write(const char* path, int overwrite, EngineFile** file) {
  *file = nullptr;
  int flags = O_RDWR | O_CREAT | (overwrite ? O_TRUNC : O_EXCL);
  int fd = open_retrying(path, flags, 0666);
  if (fd < 0)
    return map_system_error(errno);
  return wrap_descriptor(fd, file);
}

EngineResult file_read(EngineFile* file, void* buffer, std::size_t size, std::size_t* count) {
  *count = 0;
  if (file == nullptr)
    return ERR_INVALID_PARAMETER;
  ssize_t n;
  do {
    n = ::read(file->fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0)
    return ERR_FILE_READ;
  *count = static_cast<std::size_t>(n);
  return (n == 0 && size > 0) ? RESULT_END_OF_FILE : 0;
}

EngineResult file_write(EngineFile* file, const void* buffer, std::size_t size,
                        std::size_t* count) {
  *count = 0;
  if (file == nullptr)
    return ERR_INVALID_PARAMETER;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(file->fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      *count = done; // what reached the file before the failure
      return (errno == ENOSPC || errno == EDQUOT) ? ERR_DISK_FULL : ERR_FILE_WRITE;
    }
    if (n == 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  *count = done;
  return 0;
}

EngineResult file_seek(EngineFile* file, std::int64_t offset, SeekOrigin origin) {
  if (file == nullptr)
    return ERR_INVALID_PARAMETER;
  int whence = origin == SeekOrigin::start     ? SEEK_SET
               : origin == SeekOrigin::current ? SEEK_CUR
                                               : SEEK_END;
  if (::lseek(file->fd, static_cast<off_t>(offset), whence) < 0)
    return map_system_error(errno);
  return 0;
}

EngineResult file_tell(EngineFile* file, std::int64_t* position) {
  *position = 0;
  if (file == nullptr)
    return ERR_INVALID_PARAMETER;
  off_t at = ::lseek(file->fd, 0, SEEK_CUR);
  if (at < 0)
    return map_system_error(errno);
  *position = at;
  return 0;
}

EngineResult file_close(EngineFile* file) {
  if (file == nullptr)
    return 0;
  EngineResult result = 0;
  if (file->fd >= 0 && ::close(file->fd) != 0 && errno != EINTR)
    result = map_system_error(errno);
  record_free(file);
  return result;
}

EngineResult file_read_full(EngineFile* file, void* buffer, std::size_t size, std::size_t* count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  *count = 0;
  while (*count < size) {
    std::size_t got = 0;
    EngineResult r = file_read(file, bytes + *count, size - *count, &got);
    if (r == RESULT_END_OF_FILE)
      break;
    if (r < 0)
      return r;
    *count += got;
  }
  return 0;
}

EngineResult file_write_all(EngineFile* file, const void* buffer, std::size_t size) {
  std::size_t written = 0;
  EngineResult r = file_write(file, buffer, size, &written);
  if (r < 0)
    return r;
  return written == size ? 0 : ERR_FILE_WRITE;
}

EngineResult file_length(EngineFile* file, std::int64_t* length) {
  *length = 0;
  if (file == nullptr)
    return ERR_INVALID_PARAMETER;
  struct stat st {};
  if (::fstat(file->fd, &st) != 0)
    return map_system_error(errno);
  *length = st.st_size;
  return 0;
}
