// Checks a front end makes before it opens an output for writing, so that no
// failed command destroys a file: the input opens for reading, and the output
// is none of the inputs (the same device and inode under any name).
#pragma once

#include <span>
#include <string>

#include "engine/result.h"

// True when both paths name existing files that are one and the same file:
// the same device and inode, so hard links, symbolic links and other
// spellings of one path count as the same file.
bool same_file(const char* a, const char* b);

// ERR_INVALID_PARAMETER when output is the same file as one of inputs, else 0.
EngineResult check_output_is_no_input(const std::string& output,
                                      std::span<const std::string> inputs);

// Opens path for reading and closes it again: 0, or the error of open_read.
EngineResult check_input_opens(const char* path);

// Both checks before an output is opened, so a failed operation leaves every
// file as it was: each input opens for reading (else its error is reported
// on it) and the output is none of the inputs under any name ("invalid
// parameter" reported on the output). False after reporting
// (report_file_result).
bool check_before_output(const std::string& output, std::span<const std::string> inputs);

// check_before_output for an output of one input: 0, or ERR_INVALID_PARAMETER
// (or ERR_OUT_OF_MEMORY) after the failure was reported.
EngineResult check_before_output_of(const char* output, const char* input);
