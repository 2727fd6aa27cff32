// Temporary working files: created exclusively (mkstemp in $TMPDIR, else
// /tmp) so no other file is ever opened or truncated through a guessed name.
// (Outputs written whole before they replace a file: open_output.)
#pragma once

#include <string>

#include "engine/engine_file.h"

// Creates a fresh empty temporary file and gives its path. When file is not
// null the file stays open for reading and writing there; else it is closed.
// Failures to make it, and failures of the file until it is removed, are
// reported on the temporary folder (failure_note.h).
EngineResult temp_file_create(std::string& path, EngineFile** file);
// Removes the file at path when path is not empty, then empties path.
void temp_file_remove(std::string& path);

// A temporary file that is closed and removed when the owner goes away.
class TempFile {
public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { remove(); }

  // Creates the file, open for reading and writing.
  EngineResult create() {
    remove();
    EngineFile* f = nullptr;
    EngineResult r = temp_file_create(path_, &f);
    file_.reset(f);
    return r;
  }
  EngineFile* file() const { return file_.get(); }
  const std::string& path() const { return path_; }
  // Closes the file (if open) and removes it.
  void remove() {
    file_.reset();
    temp_file_remove(path_);
  }

private:
  std::string path_;
  EngineFilePtr file_;
};
