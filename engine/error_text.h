// The pending error text of a front end and the helpers that turn a negative
// result into the lines the user sees.
#pragma once

#include <string>

#include "engine/result.h"

// At most this many characters are ever held; longer text is cut.
inline constexpr std::size_t kErrorTextLimit = 4095;

// Appends text and "\n" to the pending error text.
void error_text_append_line(const char* text);
// Returns the pending text and empties it.
std::string error_text_take();
// Empties the pending text.
void error_text_clear();
// Makes text (as error_text_take gave it) the pending text again: what was
// added since it was taken is dropped.
void error_text_restore(std::string text);

// code >= 0: empties the pending text; negative: show_error with its message,
// preceded by that message when a cause was noted for the code (the cause is
// then the last line). Forgets the failure notes in every case.
void report_result(EngineResult code);
// code >= 0: empties the pending text; negative: appends "file name: <name>"
// and then reports the code, so the name and the message stand on two lines.
// A file noted for the code (failure_note.h) is named instead of file_name.
void report_file_result(const char* file_name, EngineResult code);
// report_file_result, then gives the code back.
EngineResult report_file_code(const char* file_name, EngineResult code);
// The same two lines with a message of the front end's own.
void report_file_message(const char* file_name, const char* message);

// Appends text as a line, presents the whole pending text and empties it.
// Supplied by the front end.
void show_error(const char* text);
