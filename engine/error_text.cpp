#include "engine/error_text.h"

#include <cstdio>

namespace {

std::string& pending() {
  static std::string text;
  return text;
}

} // namespace

void error_text_append_line(const char* text) {
  std::string& p = pending();
  p += text;
  p += '\n';
  if (p.size() > kErrorTextLimit)
    p.resize(kErrorTextLimit);
}

std::string error_text_take() {
  std::string text;
  text.swap(pending());
  return text;
}

void error_text_clear() { pending().clear(); }

void report_result(EngineResult code) {
  if (code >= 0) {
    error_text_clear();
    return;
  }
  show_error(result_message(code));
}

void report_file_result(const char* file_name, EngineResult code) {
  if (code >= 0) {
    error_text_clear();
    return;
  }
  report_file_message(file_name, result_message(code));
}

void report_file_message(const char* file_name, const char* message) {
  char line[256]; // the file-name line is formatted in 256 bytes
  std::snprintf(line, sizeof line, "file name: %s", file_name);
  error_text_append_line(line);
  show_error(message);
}
