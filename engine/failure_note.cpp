#include "engine/failure_note.h"

#include <new>
#include <utility>
#include <vector>

namespace {

struct Notes {
  std::string file;
  EngineResult file_code = 0;
  std::string cause;
  EngineResult cause_code = 0; // 0: no cause noted
  // path -> the name its failures are reported on; a handful of entries.
  std::vector<std::pair<std::string, std::string>> blamed;
};

Notes& notes() {
  static Notes n;
  return n;
}

} // namespace

void note_failed_file(std::string_view name, EngineResult code) {
  Notes& n = notes();
  if (n.file_code != 0)
    return;
  try {
    n.file.assign(name);
    n.file_code = code;
  } catch (const std::bad_alloc&) {
    n.file.clear(); // the report then names the caller's file
  }
}

void note_failure_cause(std::string_view cause, EngineResult code) {
  Notes& n = notes();
  if (n.cause_code != 0)
    return;
  try {
    n.cause.assign(cause);
    n.cause_code = code;
  } catch (const std::bad_alloc&) {
    n.cause.clear(); // the report then shows the code's message alone
  }
}

const std::string* noted_failed_file(EngineResult code) {
  const Notes& n = notes();
  return n.file_code == code && code != 0 && !n.file.empty() ? &n.file : nullptr;
}

const char* noted_failure_cause(EngineResult code) {
  const Notes& n = notes();
  return n.cause_code == code && code != 0 ? n.cause.c_str() : nullptr;
}

void forget_failure_notes() {
  Notes& n = notes();
  n.file.clear();
  n.file_code = 0;
  n.cause.clear();
  n.cause_code = 0;
}

void blame_failures_on(std::string_view path, std::string_view name) {
  try {
    notes().blamed.emplace_back(path, name);
  } catch (const std::bad_alloc&) {
    // Failures of the file are then reported on the caller's name.
  }
}

void stop_blaming(std::string_view path) {
  auto& blamed = notes().blamed;
  std::erase_if(blamed, [&](const auto& entry) { return entry.first == path; });
}

const std::string* blamed_name(std::string_view path) {
  for (const auto& [blamed_path, name] : notes().blamed)
    if (blamed_path == path)
      return &name;
  return nullptr;
}
