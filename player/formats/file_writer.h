// Sequential writes of an output file through a buffer, and patches of
// bytes already written (header sizes completed at the end). The output is
// written whole to a temporary file beside its name and takes the name only
// when closed after every write succeeded (replace_when_done.h); discarding
// it, or a failure, leaves the name as it stood. Every failure comes back as
// false with errno set; a failed writer stays failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/replace_when_done.h"

class FileWriter {
public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Starts the output of that name (replacing a file, or written through a
  // link to one); a device such as /dev/full is opened as it is.
  bool create(const std::string& path);
  // Appends bytes.
  bool write(const void* bytes, std::size_t count);
  // Writes bytes at a position already written (after what is buffered).
  bool write_at(std::uint64_t position, const void* bytes, std::size_t count);
  // Writes out what is buffered, closes the file and puts it in place of its
  // name; after any failure the output is removed instead.
  bool close();
  // Closes the file and removes the output; the name stays as it stood.
  void discard();
  bool is_open() const { return fd_ >= 0; }

private:
  bool flush();
  bool write_all(const std::uint8_t* bytes, std::size_t count, std::int64_t position);

  int fd_ = -1;
  PendingReplacement pending_;
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};
