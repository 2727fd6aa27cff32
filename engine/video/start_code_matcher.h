// Finds start codes (00 00 01 xx) in bytes that come piece by piece: the
// matcher carries the zero bytes just seen from one piece to the next.
#pragma once

#include <cstdint>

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
};
