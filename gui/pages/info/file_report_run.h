// The Info page's Show on one file, apart from its widgets: the kind of
// report (the File Type choice, or detection), then the report run as a batch
// of one file so its messages reach the log.
#pragma once

#include <string>

#include "engine/info/file_kind.h"

// The File Type choice: 0 "1:Auto Detect", then "2:HEK" to "7:ZMS".
inline constexpr int kInfoTypeCount = 7;

// The kind of report: the one chosen, or for "1:Auto Detect" the kind the
// file's first bytes give, else its extension's (FILE_KIND_UNKNOWN when
// neither tells). False after a failed detection was reported.
bool choose_report_kind(const std::string& path, int type_index, FileKind* kind);

// Runs the report between begin_batch and end_batch. True with the report in
// text; false after the failure ("unknown file type" for an unknown kind) was
// reported.
bool run_file_report(const std::string& path, FileKind kind, std::string* text);
