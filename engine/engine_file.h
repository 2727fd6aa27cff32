// Binary file access of the engine. Every engine file goes through these
// wrappers, which map the system's errors onto result codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/result.h"
#include "platform/replace_when_done.h"

// An owned handle of one open file; made by open_read/open_write, freed by file_close.
struct EngineFile {
  int fd;
  // The name a failure of this file is reported on when it is not the
  // caller's (a temporary file's folder); empty for none.
  std::string blame;
  // Bytes of a file that cannot seek read again before the descriptor (file_peek_start).
  std::vector<std::uint8_t> replay;
  std::size_t replay_next;
  // For a file of open_output: the temporary file written and the name it
  // replaces once committed.
  PendingReplacement replacement;
};

enum class SeekOrigin { start, current, end };

// Opens an existing file for reading. *file is null on failure.
EngineResult open_read(const char* path, EngineFile** file);
// Opens for reading and writing, creating the file with read and write
// permission (as the umask allows). overwrite truncates an existing file;
// without it an existing file gives ERR_FILE_ALREADY_EXIST and stays untouched.
EngineResult open_write(const char* path, int overwrite, EngineFile** file);
// Opens an output for writing as a whole: a new temporary file beside the
// file at path (a symbolic link followed), which file_commit puts in its
// place and file_close removes, so a run that fails leaves the name as it
// stood. Without overwrite an existing name gives ERR_FILE_ALREADY_EXIST
// before anything is made. A FIFO or a device at the name is written in place.
EngineResult open_output(const char* path, int overwrite, EngineFile** file);
// Closes a file of open_output and puts it in place of its name; frees the
// handle in every case (on failure the temporary file is removed). Any other
// file is just closed. Null is allowed.
EngineResult file_commit(EngineFile* file);
// Reads up to size bytes. RESULT_END_OF_FILE when none could be read;
// ERR_FILE_READ (count 0) on failure.
EngineResult file_read(EngineFile* file, void* buffer, std::size_t size, std::size_t* count);
// Writes size bytes; a short count is no error, callers compare it.
// ERR_DISK_FULL when the device is full, ERR_FILE_WRITE otherwise; count is
// then the bytes that reached the file before the failure.
EngineResult file_write(EngineFile* file, const void* buffer, std::size_t size, std::size_t* count);
EngineResult file_seek(EngineFile* file, std::int64_t offset, SeekOrigin origin);
// position is 0 on failure.
EngineResult file_tell(EngineFile* file, std::int64_t* position);
// Closes the descriptor and frees the handle in every case; null is allowed.
// A file of open_output not committed is removed, its name left untouched.
EngineResult file_close(EngineFile* file);

// The result code for a system error number (errno). Running out of file
// descriptors and seeking in a pipe also note their cause for the report.
EngineResult map_system_error(int error);

// Owning pointer for records that must close their file whatever happens.
struct EngineFileCloser {
  void operator()(EngineFile* file) const { file_close(file); }
};
using EngineFilePtr = std::unique_ptr<EngineFile, EngineFileCloser>;

// Reads exactly size bytes unless the file ends first; count says how many came.
EngineResult file_read_full(EngineFile* file, void* buffer, std::size_t size, std::size_t* count);
// Writes all size bytes; a short write is ERR_FILE_WRITE.
EngineResult file_write_all(EngineFile* file, const void* buffer, std::size_t size);
// The length of the file; the position is left where it was.
EngineResult file_length(EngineFile* file, std::int64_t* length);
// True for a regular file, whose length file_length knows before reading;
// false for pipes, FIFOs and devices (their length is 0 there).
bool file_length_known(EngineFile* file);
// 0 when the file can seek; else ERR_OPERATION_FAILED (a pipe or FIFO, with
// that cause noted) or the mapped error.
EngineResult file_require_seekable(EngineFile* file);
// Reads up to size bytes from the start of a file just opened and leaves the
// file as if they had not been read: a file that can seek goes back to its
// start; one that cannot (a pipe, a FIFO) gives the same bytes again to its
// next reads. count says how many bytes came.
EngineResult file_peek_start(EngineFile* file, void* buffer, std::size_t size, std::size_t* count);
