/*
 * Appends formatted lines to a bounded text and reduces doubles and quotients to the unsigned
 * 32-bit figures that reports print.
 */
#include "engine/info/report_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Each line is formatted into a buffer of this size.
constexpr std::size_t kLineBufferSize = 128;
} // namespace

void report_append_line(char* text, std::size_t limit, const char* format, ...) {
  char line[kLineBufferSize];
  std::va_list args;
  va_start(args, format);
  int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // A formatting error leaves the text as it was.
  if (length < 0)
    return;
  std::size_t used = strnlen(text, limit);
  // vsnprintf returns the uncut length, so the line is measured again. With 4,090 of 4,095
  // characters used, a line of 20 adds 5.
  std::size_t take = std::min(std::strlen(line), limit - used);
  std::memcpy(text + used, line, take);
  text[used + take] = '\0';
}

std::uint32_t truncate_to_u32(double value) {
  // Written as a negation because a NaN fails every comparison and must end here too.
  if (!(value >= 1.0))
    return 0;
  // Converting a double of 2^32 or more would be undefined, so it is capped first.
  if (value >= 4294967296.0)
    return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

void split_hundredths(std::uint64_t value, std::uint32_t divisor, std::uint32_t* whole,
                      std::uint32_t* hundredths) {
  *whole = 0;
  *hundredths = 0;
  // For example, 84,000 over 48,000 gives 1 whole; 8,400,000 / 48,000 is 175, leaving 75
  // hundredths, truncated and not rounded.
  if (divisor == 0)
    return;
  *whole = static_cast<std::uint32_t>(value / divisor);
  *hundredths = static_cast<std::uint32_t>(value * 100u / divisor % 100u);
}
