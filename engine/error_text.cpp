/*
 * Gathers error lines in one process-wide string until the front end's show_error presents and
 * empties it. report_file_result adds the file-name line and passes on to report_result, which
 * hands over the message, or the message and then a noted cause, and forgets the failure notes. A
 * result of zero or more clears the text instead.
 */
#include "engine/error_text.h"

#include <cstdio>
#include <utility>

#include "engine/failure_note.h"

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
  // The newline counts too: 4,090 characters held and a line of 10 make 4,101, cut to 4,095.
  if (p.size() > kErrorTextLimit)
    p.resize(kErrorTextLimit);
}

std::string error_text_take() {
  std::string text;
  text.swap(pending());
  return text;
}

void error_text_clear() { pending().clear(); }

void error_text_restore(std::string text) { pending() = std::move(text); }

void report_result(EngineResult code) {
  const char* noted = noted_failure_cause(code);
  // noted points into the notes' own string, so it is copied before they are cleared.
  const std::string cause = noted != nullptr ? noted : ""; // the notes are forgotten now
  forget_failure_notes();
  if (code >= 0) {
    error_text_clear();
    return;
  }
  if (cause.empty()) {
    show_error(result_message(code));
    return;
  }
  error_text_append_line(result_message(code));
  show_error(cause.c_str());
}

void report_file_result(const char* file_name, EngineResult code) {
  if (code >= 0) {
    report_result(code);
    return;
  }
  // The engine may have noted the file the failure really concerns.
  const std::string* noted = noted_failed_file(code);
  // The label takes 11 bytes and the terminator one, so a longer name is cut to 244.
  char line[256]; // the file-name line is formatted in 256 bytes
  std::snprintf(line, sizeof line, "file name: %s", noted != nullptr ? noted->c_str() : file_name);
  error_text_append_line(line);
  report_result(code);
}

void report_file_message(const char* file_name, const char* message) {
  char line[256]; // the file-name line is formatted in 256 bytes
  std::snprintf(line, sizeof line, "file name: %s", file_name);
  error_text_append_line(line);
  show_error(message);
}

EngineResult report_file_code(const char* file_name, EngineResult code) {
  report_file_result(file_name, code);
  return code;
}
