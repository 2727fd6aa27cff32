// Finds start codes (00 00 01 xx) in bytes that come piece by piece: the
// matcher carries the zero bytes just seen from one piece to the next.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct StartCodeMatcher {
  int zeros = 0;             // zero bytes just seen
  bool after_prefix = false; // 00 00 01 was just completed

  // Takes the next byte; true when it is the code byte of a start code.
  bool is_code_byte(std::uint8_t b) {
    const bool code = after_prefix;
    after_prefix = zeros >= 2 && !after_prefix && b == 0x01;
    zeros = b == 0 ? zeros + 1 : 0;
    return code;
  }

  // Takes bytes up to the first code byte and gives its index, or count
  // (all taken) when they hold none. A code byte is one after 00 00 01, so
  // past the first three bytes the search jumps from 01 to 01.
  std::size_t find_code(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i < count && i < 3; ++i)
      if (is_code_byte(bytes[i]))
        return i;
    if (i == count)
      return count;
    // Each 01 at j >= 2 with two zero bytes before it makes j + 1 a code byte.
    for (std::size_t j = i - 1; j + 1 < count;) {
      const void* one = std::memchr(bytes + j, 0x01, count - 1 - j);
      if (one == nullptr)
        break;
      j = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - bytes);
      if (bytes[j - 1] == 0 && bytes[j - 2] == 0) {
        after_prefix = false;
        zeros = bytes[j + 1] == 0 ? 1 : 0;
        return j + 1;
      }
      ++j;
    }
    // None: the state is that of the last three bytes.
    zeros = 0;
    after_prefix = false;
    for (std::size_t k = count - 3; k < count; ++k)
      is_code_byte(bytes[k]);
    return count;
  }
};
