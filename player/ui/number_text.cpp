/*
 * Accumulates the digits twice: low wraps at 32 bits, while value is a 64-bit copy that only
 * detects a number above the limit.
 */
#include "player/ui/number_text.h"

namespace {

int digit_value(char16_t c, int base) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (base == 16 && c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (base == 16 && c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

} // namespace

std::optional<TypedNumber> parse_typed_number(std::u16string_view text, int base, bool word) {
  const std::uint64_t limit = word ? 0xFFFF : 0xFFFFFFFF;
  std::uint64_t value = 0; // stays below limit x base + base
  TypedNumber number;
  for (char16_t c : text) {
    if (c == u' ')
      continue;
    const int digit = digit_value(c, base);
    if (digit < 0)
      return std::nullopt;
    number.low = number.low * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > limit) {
      number.too_large = true;
      // Held just above the limit, value cannot overflow however many digits follow. Decimal 70000
      // as a word passes 65535 at its last digit: too_large is set and low is 70000.
      value = limit + 1;
    }
  }
  return number;
}
