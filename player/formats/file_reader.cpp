/*
 * Serves reads at given positions from one file descriptor, keeping the last stretch read in
 * memory. Small reads are answered from that window, which is refilled from the requested position
 * when it does not cover the read; large ones go straight to the caller's buffer. The file
 * position of the descriptor is never used, so reads may come in any order.
 */
#include "player/formats/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr std::uint64_t kLastOffset = std::numeric_limits<off_t>::max();

} // namespace

FileReader::~FileReader() { close(); }

bool FileReader::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    // Saved because closing the descriptor may overwrite the errno the caller is to see.
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  regular_ = S_ISREG(st.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
  window_length_ = 0;
  return true;
}

bool FileReader::close() {
  if (fd_ < 0)
    return true;
  const int result = ::close(fd_);
  // Forgotten even when closing failed, so the descriptor is not closed twice.
  fd_ = -1;
  regular_ = false;
  window_length_ = 0;
  window_.clear();
  window_.shrink_to_fit();
  return result == 0;
}

std::int64_t FileReader::read_direct(std::uint64_t position, std::uint8_t* destination,
                                     std::size_t n) {
  std::size_t done = 0;
  // pread may return less than asked, so the loop goes on until n bytes or the end. An error after
  // some bytes still returns -1. The kLastOffset limit keeps the offset within off_t.
  while (done < n && position + done < kLastOffset) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(n - done, kLastOffset - (position + done)));
    const ssize_t got = pread(fd_, destination + done, want, static_cast<off_t>(position + done));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return -1;
    }
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t FileReader::read_at(std::uint64_t position, void* destination, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(destination);
  if (n >= kWindowBytes)
    return read_direct(position, out, n);
  // The whole range must lie in the window: with 65536 bytes held from 0, 16 bytes at 65528 cause
  // a refill from 65528.
  const bool inside =
      position >= window_position_ && position + n <= window_position_ + window_length_;
  if (!inside) {
    window_.resize(kWindowBytes);
    const std::int64_t got = read_direct(position, window_.data(), kWindowBytes);
    if (got < 0) {
      // The failed read may have overwritten part of the buffer, so its old content no longer
      // counts.
      window_length_ = 0;
      return -1;
    }
    window_position_ = position;
    window_length_ = static_cast<std::size_t>(got);
  }
  const std::size_t offset = static_cast<std::size_t>(position - window_position_);
  const std::size_t count = std::min(n, window_length_ - std::min(offset, window_length_));
  if (count > 0)
    std::memcpy(out, window_.data() + offset, count);
  return static_cast<std::int64_t>(count);
}
