// The process-wide output folder and the path helpers every output name goes
// through. Paths may be as long as the platform allows; a path that would not
// fit is refused, never cut.
#pragma once

#include <string>
#include <string_view>

#include "engine/result.h"

// The longest path the helpers accept, in bytes without the terminator.
std::size_t max_path_length();

// Sets the output folder (empty: outputs go beside the current folder).
// ERR_INVALID_PARAMETER when the path is too long.
EngineResult set_output_directory(std::string_view path);
const std::string& output_directory();

// out = name when the output folder is empty, else folder + "/" (unless it
// already ends with one) + name. ERR_INVALID_PARAMETER when too long (out
// is then left as it was).
EngineResult make_output_path(std::string& out, std::string_view name);
// The same path however long, to name one that make_output_path refused.
std::string join_output_path(std::string_view name);

// The text after the last "." of the path, or the whole path without one.
// The search does not stop at folder separators (dir.v/name gives v/name).
const char* file_extension(const char* path);

// The last path component up to its first "." (the whole component without one).
void base_name(std::string& out, std::string_view path);

// Compares two ASCII texts without regard to case.
bool equal_ignoring_case(std::string_view a, std::string_view b);
