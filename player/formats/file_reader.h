// Positioned reads of an input file through a small window buffer, so that
// walking many small headers or 16-byte blocks costs few system calls. A
// read comes back short only at the end of the file; -1 is a real error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileReader {
public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens the file for reading, without waiting for a writer when it is a
  // FIFO; false with errno set on failure.
  bool open(const std::string& path);
  // Closes the file (also done by the destructor); false with errno set
  // when the system reports a failure.
  bool close();
  bool is_open() const { return fd_ >= 0; }
  // The file's size when it was opened (0 for anything but a regular file).
  std::uint64_t size() const { return size_; }
  // Whether the open file is a regular file (not a FIFO, device or folder).
  bool is_regular() const { return regular_; }

  // Reads up to n bytes at position into destination: n unless the file
  // ends first, or -1 with errno set on a read error.
  std::int64_t read_at(std::uint64_t position, void* destination, std::size_t n);

private:
  std::int64_t read_direct(std::uint64_t position, std::uint8_t* destination, std::size_t n);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool regular_ = false;
  std::vector<std::uint8_t> window_;
  std::uint64_t window_position_ = 0;
  std::size_t window_length_ = 0;
};
