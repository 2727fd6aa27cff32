// What every per-file operation of a list page needs beside its engine job:
// the output path made from the entry's base name, and the report of a
// failure on the file it concerns. (The checks before an output is made are
// the engine's: engine/output_guard.h.)
#pragma once

#include <string>

#include "engine/result.h"
#include "gui/pages/list/output_conflicts.h"

// path = the output folder joined with base_name(input) + extension. On
// failure (a path too long) path names the whole path refused, for the report.
EngineResult entry_output_path(const std::string& input, const char* extension, std::string& path);

// The one output of an entry, for the batch's check (entry_output_path).
EntryOutputs entry_outputs(const std::string& input, const char* extension);

// Reports r on the file name (report_file_result) and returns false.
bool file_failed(const std::string& name, EngineResult r);
