// The two progress lines of the "Processing..." dialog.
//
// Batch line: "started/total (percent %)", the percentage being the share of
// files finished before the current one, (started * 100 - 100) / total in
// whole numbers, 0 when negative or without files.
// Phase line: "current/total (percent %)" with the percentage truncated
// toward zero, or empty with 0 % while the total is 0. The percentage is
// cheap to compute; the text is made only when it is shown.
#pragma once

#include <QString>

#include <cstdint>

int batch_percent(int files_started, int files_total);
QString batch_text(int files_started, int files_total);

int phase_percent(std::uint32_t current, std::uint32_t total);
QString phase_text(std::uint32_t current, std::uint32_t total);

// The share of the whole batch done, 0 to 1: the files finished before the
// current one and the current phase's share of the current file.
double batch_done(int files_started, int files_total, std::uint32_t current, std::uint32_t total);

// The time line: "m:ss elapsed" and, once some of the batch is done, the time
// left at the pace so far ("1:05 elapsed, about 2:10 left"); hours when needed.
QString time_text(std::int64_t elapsed_ms, double done);
