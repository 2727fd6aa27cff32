// What a report needs beyond a result code: the file a failure concerns when
// the front end would name another one (a temporary file's folder, one output
// among many), and the cause when the code's message says too little ("too
// many open files" behind "operation failed"). The engine notes them where the
// failure happens; report_file_result and report_result show and forget them.
#pragma once

#include <string>
#include <string_view>

#include "engine/result.h"

// Notes the file that the failure with this code concerns. The first note
// holds until it is taken or forgotten.
void note_failed_file(std::string_view name, EngineResult code);
// Notes the cause of the failure with this code (the text is copied). The
// first note holds until it is taken or forgotten.
void note_failure_cause(std::string_view cause, EngineResult code);

// The noted file when the code is the one it was noted with, else null.
const std::string* noted_failed_file(EngineResult code);
// The noted cause when the code is the one it was noted with, else null; it
// stays valid until the notes are forgotten.
const char* noted_failure_cause(EngineResult code);
// Forgets both notes.
void forget_failure_notes();

// Failures of files opened at path are to be reported on name instead (a
// temporary file on its folder) until stop_blaming(path).
void blame_failures_on(std::string_view path, std::string_view name);
void stop_blaming(std::string_view path);
// The name failures of the file at path are reported on; null for none.
const std::string* blamed_name(std::string_view path);
