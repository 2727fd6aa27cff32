// The bit writer of the tests' hand-built streams (MPEG video syntax, DUV
// frames, stream headers): bits appended most significant first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "tests/support/files.h"

class BitWriter {
public:
  // The n (0..32) low bits of value.
  void put(std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i)
      bit(((value >> i) & 1) != 0);
  }
  // A variable-length code: anything with a code and a length (VlcCode).
  template <class Code> void put(Code c) { put(c.code, c.length); }
  // Bits written as text, e.g. "0110 1"; other characters are ignored.
  void put_text(std::string_view bits) {
    for (char c : bits)
      if (c == '0' || c == '1')
        bit(c == '1');
  }
  // Zero bits up to the next byte boundary.
  void align() {
    while (count_ % 8 != 0)
      bit(false);
  }
  // Aligns, then the bytes 00 00 01 and last.
  void start_code(std::uint8_t last) { put_bytes({0x00, 0x00, 0x01, last}); }
  // Aligns, then the bytes.
  void put_bytes(std::initializer_list<std::uint8_t> more) { put_bytes(Bytes(more)); }
  void put_bytes(const Bytes& more) {
    align();
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    count_ += 8 * more.size();
  }
  // Whole bytes written so far.
  std::size_t byte_count() const { return count_ / 8; }
  // Everything written; a partly written last byte is padded with zero bits.
  const Bytes& bytes() const { return bytes_; }

private:
  void bit(bool one) {
    if (count_ % 8 == 0)
      bytes_.push_back(0);
    if (one)
      bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (count_ % 8));
    ++count_;
  }
  Bytes bytes_;
  std::size_t count_ = 0;
};
