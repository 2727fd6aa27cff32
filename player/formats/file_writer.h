// Sequential writes of an output file through a buffer, and patches of
// bytes already written (header sizes completed at the end). Every failure
// comes back as false with errno set; a failed writer stays failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileWriter {
public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates the file anew: an existing regular file or link of that name is
  // removed first (so a read-only file is replaced); a device such as
  // /dev/full is opened as it is.
  bool create(const std::string& path);
  // Appends bytes.
  bool write(const void* bytes, std::size_t count);
  // Writes bytes at a position already written (after what is buffered).
  bool write_at(std::uint64_t position, const void* bytes, std::size_t count);
  // Writes out what is buffered and closes the file.
  bool close();
  bool is_open() const { return fd_ >= 0; }

private:
  bool flush();
  bool write_all(const std::uint8_t* bytes, std::size_t count, std::int64_t position);

  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};
