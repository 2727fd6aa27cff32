// What a folder holds, to compare before and after a run: each entry with
// its bytes, or the target of a symbolic link.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/files.h"

inline std::map<std::string, std::string> snapshot(const ScratchDir& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const std::string& name : dir.list()) {
    const fs::path path = dir.file(name);
    entries[name] = fs::is_symlink(path) ? "link to " + fs::read_symlink(path).string()
                                         : read_text(path.string());
  }
  return entries;
}
