/*
 * Resolves the link on the first call; a failed read leaves an empty string.
 */
#include "player/ui/program_path.h"

#include <filesystem>
#include <system_error>

const std::string& program_path() {
  static const std::string path = [] {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
  }();
  return path;
}
