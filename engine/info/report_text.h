// Building the information reports: lines formatted one at a time and
// appended to the caller's text buffer without ever overrunning it.
#pragma once

#include <cstddef>
#include <cstdint>

// The text buffer the front ends hand to the reports, and the most
// characters a report text may hold in it.
inline constexpr std::size_t kReportBufferSize = 4096;
inline constexpr std::size_t kReportLimit = kReportBufferSize - 1;

// Formats one line (cut to 127 characters) and appends it to the
// NUL-terminated text; the text never grows beyond limit characters, so the
// buffer must hold limit + 1 bytes.
void report_append_line(char* text, std::size_t limit, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A non-negative double truncated to unsigned 32 bits: 0 for anything below 1
// or not a number, 0xFFFFFFFF for anything too large.
std::uint32_t truncate_to_u32(double value);

// whole = value / divisor and hundredths = (value * 100 / divisor) mod 100
// (value below 2^56); both 0 when divisor is 0.
void split_hundredths(std::uint64_t value, std::uint32_t divisor, std::uint32_t* whole,
                      std::uint32_t* hundredths);
