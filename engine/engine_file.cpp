/*
 * Wraps POSIX descriptors in EngineFile handles and turns errno values into engine results. Each
 * open function ends in wrap_descriptor, which ties the descriptor to the name its failures are
 * noted on. Reads serve the bytes that file_peek_start kept from a pipe before they go to the
 * descriptor. A file from open_output also carries a pending replacement: file_commit puts it in
 * place, while a plain file_close discards it.
 */
#include "engine/engine_file.h"

#include "engine/failure_note.h"
#include "engine/record.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Causes that share ERR_OPERATION_FAILED but can be told apart leave a note with their wording; an
// unlisted errno gets the bare code.
EngineResult map_system_error(int error) {
  switch (error) {
  case EMFILE:
  case ENFILE:
    note_failure_cause("too many open files", ERR_OPERATION_FAILED);
    return ERR_OPERATION_FAILED;
  case ESPIPE:
    note_failure_cause("not a seekable file (a pipe or FIFO)", ERR_OPERATION_FAILED);
    return ERR_OPERATION_FAILED;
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

// A failure of the file: noted on the name it is reported on, if it has one.
EngineResult failed(const EngineFile* file, EngineResult code) {
  if (file != nullptr && !file->blame.empty())
    note_failed_file(file->blame, code);
  return code;
}

// A failure to open path: noted on the name it is reported on, if it has one.
EngineResult open_failed(const char* path, int error) {
  EngineResult code = map_system_error(error);
  if (const std::string* name = blamed_name(path))
    note_failed_file(*name, code);
  return code;
}

// Takes over fd: it is closed here on failure, so callers must not close it again. Copying the
// name can run out of memory, hence the guard, and *file is set only once nothing more can fail.
EngineResult wrap_descriptor(int fd, const char* path, EngineFile** file) {
  EngineFile* handle = record_new<EngineFile>();
  const std::string* blame = blamed_name(path);
  EngineResult r = handle == nullptr ? ERR_OUT_OF_MEMORY : guard_allocation([&] {
    handle->blame = blame != nullptr ? *blame : std::string();
    return 0;
  });
  if (r < 0) {
    ::close(fd);
    record_free(handle);
    return r;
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
    return open_failed(path, errno);
  struct stat st {};
  // open with O_RDONLY succeeds on a folder and only a later read would fail, so it is turned away
  // here with the code that EISDIR maps to.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) { // a folder is no file to read
    ::close(fd);
    return ERR_ACCESS_DENIED;
  }
  return wrap_descriptor(fd, path, file);
}

EngineResult open_write(const char* path, int overwrite, EngineFile** file) {
  *file = nullptr;
  // Without overwrite, O_EXCL makes an existing path fail with EEXIST, hence
  // ERR_FILE_ALREADY_EXIST. With it, O_TRUNC empties the old file at once, whatever happens to the
  // later writes.
  int flags = O_RDWR | O_CREAT | (overwrite ? O_TRUNC : O_EXCL);
  int fd = open_retrying(path, flags, 0666);
  if (fd < 0)
    return open_failed(path, errno);
  return wrap_descriptor(fd, path, file);
}

EngineResult open_output(const char* path, int overwrite, EngineFile** file) {
  *file = nullptr;
  PendingReplacement pending;
  int fd = replacement_open(path, overwrite != 0, pending);
  if (fd < 0)
    return open_failed(path, errno);
  const EngineResult r = wrap_descriptor(fd, path, file); // closes fd on failure
  // Until the handle holds the replacement nobody else would discard it.
  if (r < 0)
    replacement_discard(pending);
  else
    (*file)->replacement = std::move(pending);
  return r;
}

// Uses up the handle whatever the result. The replacement is moved out first because file_close
// discards the one it finds in the handle, and the commit waits for a close without error.
EngineResult file_commit(EngineFile* file) {
  if (file == nullptr)
    return 0;
  PendingReplacement pending = std::move(file->replacement);
  EngineResult r = file_close(file);
  if (r < 0) {
    replacement_discard(pending);
    return r;
  }
  return replacement_commit(pending) ? 0 : map_system_error(errno);
}

EngineResult file_read(EngineFile* file, void* buffer, std::size_t size, std::size_t* count) {
  *count = 0;
  if (file == nullptr)
    return ERR_INVALID_PARAMETER;
  // One call never mixes kept bytes with fresh ones: with 16 kept, a read of 100 returns 16 and
  // the next call reads the descriptor. Callers that need the full size use file_read_full.
  if (file->replay_next < file->replay.size()) {
    std::size_t n = std::min(size, file->replay.size() - file->replay_next);
    std::memcpy(buffer, file->replay.data() + file->replay_next, n);
    file->replay_next += n;
    *count = n;
    return 0;
  }
  ssize_t n;
  do {
    n = ::read(file->fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0)
    return failed(file, ERR_FILE_READ);
  *count = static_cast<std::size_t>(n);
  // A read of size 0 also returns no bytes, so it must not count as the end of the file.
  return (n == 0 && size > 0) ? RESULT_END_OF_FILE : 0;
}

EngineResult file_write(EngineFile* file, const void* buffer, std::size_t size,
                        std::size_t* count) {
  *count = 0;
  if (file == nullptr)
    return ERR_INVALID_PARAMETER;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  // The system may accept only part: if 4 of 10 bytes are taken, the next pass offers the other 6.
  // A write of 0 bytes ends the loop with result 0 and a short count, which file_write_all turns
  // into ERR_FILE_WRITE.
  while (done < size) {
    ssize_t n = ::write(file->fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      *count = done; // what reached the file before the failure
      return failed(file, (errno == ENOSPC || errno == EDQUOT) ? ERR_DISK_FULL : ERR_FILE_WRITE);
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
    return failed(file, map_system_error(errno));
  // Kept bytes would otherwise be served ahead of the data at the new position. A failed seek
  // leaves them in place.
  file->replay.clear();
  file->replay_next = 0;
  return 0;
}

EngineResult file_tell(EngineFile* file, std::int64_t* position) {
  *position = 0;
  if (file == nullptr)
    return ERR_INVALID_PARAMETER;
  off_t at = ::lseek(file->fd, 0, SEEK_CUR);
  if (at < 0)
    return failed(file, map_system_error(errno));
  *position = at;
  return 0;
}

EngineResult file_close(EngineFile* file) {
  if (file == nullptr)
    return 0;
  EngineResult result = 0;
  // An interrupted close is neither a failure nor retried: on Linux the descriptor is already
  // released, and its number may by then belong to another file.
  if (file->fd >= 0 && ::close(file->fd) != 0 && errno != EINTR)
    result = map_system_error(errno);
  replacement_discard(file->replacement);
  record_free(file);
  return result;
}

// Repeats file_read because a pipe can deliver less than was asked for. The end of the file is no
// failure here: the result is 0 and *count is below size.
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
    return failed(file, map_system_error(errno));
  *length = st.st_size;
  return 0;
}

bool file_length_known(EngineFile* file) {
  struct stat st {};
  return file != nullptr && ::fstat(file->fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Asking for the position moves nothing, but fails with ESPIPE on a pipe, whose cause
// map_system_error notes.
EngineResult file_require_seekable(EngineFile* file) {
  std::int64_t position = 0;
  return file_tell(file, &position);
}

// Call it only with the file at its start, since it goes back to offset 0. Where seeking is
// impossible, the bytes read are copied into replay, and file_read hands them out again.
EngineResult file_peek_start(EngineFile* file, void* buffer, std::size_t size, std::size_t* count) {
  EngineResult r = file_read_full(file, buffer, size, count);
  if (r < 0)
    return r;
  if (::lseek(file->fd, 0, SEEK_SET) == 0)
    return 0;
  if (errno != ESPIPE)
    return failed(file, map_system_error(errno));
  return guard_allocation([&] {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    file->replay.assign(bytes, bytes + *count);
    file->replay_next = 0;
    return 0;
  });
}
