// The number a user types into a decimal or hexadecimal field: digits of the
// base with spaces skipped; empty text is 0; any other character refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A number as typed: its low 32 bits (what the field stores) and whether it
// was larger than the bound field holds (16 bits for a word, else 32).
struct TypedNumber {
  std::uint32_t low = 0;
  bool too_large = false;
};

// base is 10 or 16; hexadecimal digits in either case.
std::optional<TypedNumber> parse_typed_number(std::u16string_view text, int base, bool word);
