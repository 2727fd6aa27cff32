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
