/*
 * Collects output in memory and writes it to a pending file, which is committed under its final
 * name when closing succeeds. The first failure sets failed_, after which writes and flushes are
 * refused and the commit is skipped. Discarding uses the same route: it sets failed_ on purpose
 * and closes.
 */
#include "player/formats/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

} // namespace

FileWriter::~FileWriter() { discard(); }

bool FileWriter::create(const std::string& path) {
  discard();
  fd_ = replacement_open(path.c_str(), true, pending_);
  failed_ = fd_ < 0;
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  return fd_ >= 0;
}

// Writes everything, appending (position -1) or at a position.
bool FileWriter::write_all(const std::uint8_t* bytes, std::size_t count, std::int64_t position) {
  std::size_t done = 0;
  while (done < count) {
    // pwrite leaves the file offset alone, so appending continues at the end after a patch.
    const ssize_t put =
        position < 0 ? ::write(fd_, bytes + done, count - done)
                     : pwrite(fd_, bytes + done, count - done, static_cast<off_t>(position + done));
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      // A write that returns 0 sets no errno, and retrying it could loop forever.
      if (put == 0)
        errno = EIO;
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool FileWriter::flush() {
  if (failed_)
    return false;
  const bool ok = write_all(buffer_.data(), buffer_.size(), -1);
  buffer_.clear();
  return ok;
}

bool FileWriter::write(const void* bytes, std::size_t count) {
  if (failed_ || fd_ < 0)
    return false;
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  // What is buffered goes out first to keep the order, also ahead of a block large enough to
  // bypass the buffer.
  if (buffer_.size() + count > kBufferBytes && !flush())
    return false;
  if (count >= kBufferBytes)
    return write_all(in, count, -1);
  buffer_.insert(buffer_.end(), in, in + count);
  return true;
}

bool FileWriter::write_at(std::uint64_t position, const void* bytes, std::size_t count) {
  // Flushed first, so the bytes to be patched are already in the file.
  if (failed_ || fd_ < 0 || !flush())
    return false;
  return write_all(static_cast<const std::uint8_t*>(bytes), count,
                   static_cast<std::int64_t>(position));
}

bool FileWriter::close() {
  if (fd_ < 0)
    return !failed_;
  bool ok = flush();
  // The first error is kept, since the clean-up calls below may change errno.
  int error = errno;
  if (::close(fd_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (ok && !replacement_commit(pending_)) {
    ok = false;
    error = errno;
  }
  replacement_discard(pending_);
  failed_ = failed_ || !ok;
  errno = error;
  return ok;
}

void FileWriter::discard() {
  failed_ = true;
  close();
  // Reset so that the writer can be used for another create.
  failed_ = false;
}
