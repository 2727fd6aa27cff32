/*
 * Keeps one output folder for the process and builds, limits and takes apart path strings. The
 * functions work on the text alone and never look at the file system.
 */
#include "engine/output_path.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kSeparator = '/';

// The string is created at the first call, so other files' static initialisers can use it.
std::string& directory() {
  static std::string path;
  return path;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// PATH_MAX counts the terminator, hence the 1 taken off.
std::size_t max_path_length() { return PATH_MAX - 1; }

EngineResult set_output_directory(std::string_view path) {
  if (path.size() > max_path_length())
    return ERR_INVALID_PARAMETER;
  directory().assign(path);
  return 0;
}

const std::string& output_directory() { return directory(); }

std::string join_output_path(std::string_view name) {
  const std::string& dir = directory();
  std::string path;
  if (!dir.empty()) {
    path = dir;
    if (path.back() != kSeparator)
      path += kSeparator;
  }
  path.append(name);
  return path;
}

EngineResult make_output_path(std::string& out, std::string_view name) {
  // Built apart from out, so name may be a view into out.
  std::string path = join_output_path(name);
  if (path.size() > max_path_length())
    return ERR_INVALID_PARAMETER;
  out = std::move(path);
  return 0;
}

const char* file_extension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr ? dot + 1 : path;
}

void base_name(std::string& out, std::string_view path) {
  std::size_t slash = path.rfind(kSeparator);
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // "dir/a.b.c" gives "a", and a name that starts with a dot gives an empty text.
  out.assign(last.substr(0, last.find('.')));
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i]))
      return false;
  return true;
}
