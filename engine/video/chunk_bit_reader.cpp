/*
 * Joins leftover bytes and the current chunk into one bit stream and searches it for start codes.
 * Bits come from the carry first, and from the chunk once the carry is used up. When a step finds
 * too few bits, the unread rest moves into the carry and the step fails without consuming them, so
 * the caller can begin the next chunk and repeat it. A chunk must be used up or carried over
 * before the next one begins, since beginning drops what is left of it.
 */
#include "engine/video/chunk_bit_reader.h"

#include <algorithm>

#include "engine/record.h"

namespace {

std::uint64_t carry_left(const ChunkBitReader* r) { return r->carry.size() * 8 - r->carry_bit; }

std::uint64_t chunk_left(const ChunkBitReader* r) {
  return std::uint64_t{r->chunk_size} * 8 - r->chunk_bit;
}

// n bits starting at bit index `bit` of bytes (which hold at least them).
std::uint64_t bits_at(const std::uint8_t* bytes, std::size_t size, std::uint64_t bit, int n) {
  const std::size_t first = static_cast<std::size_t>(bit >> 3);
  std::uint64_t value;
  if (first + 8 <= size) {
    value = load_be64(bytes + first);
  } else {
    // An 8-byte load here would run past the end, so the absent bytes count as zeros.
    value = 0;
    for (std::size_t i = 0; i < 8; ++i)
      value = (value << 8) | (first + i < size ? bytes[first + i] : 0);
  }
  // The left shift drops the bits before the wanted one, the right shift keeps n: bit 13 with n 5
  // loads from byte 1, drops 5 bits and yields bits 13 to 17. n must not be 0, as shifting by 64
  // is undefined.
  return (value << (bit & 7)) >> (64 - n);
}

// The next n bits of carry then chunk; the caller made sure they exist.
std::uint32_t gather(const ChunkBitReader* r, int n) {
  const std::uint64_t in_carry = carry_left(r);
  if (in_carry == 0)
    return static_cast<std::uint32_t>(bits_at(r->chunk, r->chunk_size, r->chunk_bit, n));
  // With 3 bits carried and n 10, the carry gives the upper 3 bits and the chunk the lower 7.
  const int from_carry = static_cast<int>(std::min<std::uint64_t>(in_carry, n));
  std::uint64_t value = bits_at(r->carry.data(), r->carry.size(), r->carry_bit, from_carry);
  const int from_chunk = n - from_carry;
  if (from_chunk > 0)
    value = (value << from_chunk) | bits_at(r->chunk, r->chunk_size, r->chunk_bit, from_chunk);
  return static_cast<std::uint32_t>(value);
}

void advance(ChunkBitReader* r, std::uint64_t n) {
  const std::uint64_t from_carry = std::min(carry_left(r), n);
  r->carry_bit += from_carry;
  r->chunk_bit += n - from_carry;
}

bool lacks(ChunkBitReader* r, int n) {
  if (n < 1 || n > 32 || carry_left(r) + chunk_left(r) < static_cast<std::uint64_t>(n)) {
    chunk_reader_carry_over(r);
    return true;
  }
  return false;
}

} // namespace

EngineResult chunk_reader_init(ChunkBitReader* r) {
  return guard_allocation([&] {
    r->carry.reserve(kCarryInitialCapacity);
    return EngineResult{0};
  });
}

void chunk_reader_begin(ChunkBitReader* r, const std::uint8_t* bytes, std::uint32_t count) {
  r->chunk = bytes;
  r->chunk_size = count;
  r->chunk_bit = 0;
  r->peek_width = 0;
  r->result = 0;
}

void chunk_reader_fail(ChunkBitReader* r, EngineResult code) {
  if (r->result == 0)
    r->result = code;
}

void chunk_reader_carry_over(ChunkBitReader* r) {
  r->peek_width = 0;
  const bool was_empty = carry_left(r) == 0;
  if (was_empty) {
    r->carry.clear();
    r->carry_bit = 0;
  } else {
    r->carry.erase(r->carry.begin(),
                   r->carry.begin() + static_cast<std::ptrdiff_t>(r->carry_bit >> 3));
    r->carry_bit &= 7;
  }
  const std::size_t first = static_cast<std::size_t>(r->chunk_bit >> 3);
  if (first < r->chunk_size) {
    const EngineResult grown = guard_allocation([&] {
      const std::size_t needed = r->carry.size() + (r->chunk_size - first);
      if (needed > r->carry.capacity())
        r->carry.reserve(needed);
      r->carry.insert(r->carry.end(), r->chunk + first, r->chunk + r->chunk_size);
      return EngineResult{0};
    });
    // chunk_bit is left as it was, so the bits that could not be copied still count as unread.
    if (grown < 0) {
      chunk_reader_fail(r, grown);
      return;
    }
    // Whole bytes were copied, so the bits already read in the first one must stay skipped: a
    // 10-byte chunk at bit 75 copies byte 9 and sets carry_bit to 3, leaving 5 bits.
    if (was_empty)
      r->carry_bit = r->chunk_bit & 7;
  }
  // Without this the copied bits would be counted and read twice.
  r->chunk_bit = std::uint64_t{r->chunk_size} * 8;
}

std::uint32_t chunk_reader_available(const ChunkBitReader* r, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(carry_left(r) + chunk_left(r), limit));
}

bool chunk_reader_holds_input(const ChunkBitReader* r) { return carry_left(r) != 0; }

namespace chunk_reader_detail {

bool peek_slow(ChunkBitReader* r, int n, std::uint32_t* value) {
  if (lacks(r, n))
    return false;
  r->peek_width = n;
  r->peek_value = gather(r, n);
  *value = r->peek_value;
  return true;
}

void advance_slow(ChunkBitReader* r, std::uint64_t n) { advance(r, n); }

int window_slow(ChunkBitReader* r, int n, std::uint32_t* window) {
  const int real = static_cast<int>(chunk_reader_available(r, static_cast<std::uint32_t>(n)));
  *window = real == 0 ? 0 : gather(r, real) << (32 - real);
  return real;
}

} // namespace chunk_reader_detail

ParseOutcome chunk_reader_align(ChunkBitReader* r) {
  const std::uint64_t bit = carry_left(r) != 0 ? r->carry_bit : r->chunk_bit;
  // At bit 13 this gives 3; the outer mask turns the 8 of an aligned position into 0.
  const int rest = static_cast<int>((8 - (bit & 7)) & 7);
  std::uint32_t ignored;
  if (rest != 0 && !chunk_reader_read(r, rest, &ignored))
    return kParseSuspended;
  return kParseComplete;
}

namespace {

// Skips whole bytes of the chunk up to the next start code prefix, as far
// as the chunk itself can tell (no carried bits pending, byte-aligned).
void skip_to_prefix_in_chunk(ChunkBitReader* r) {
  if (chunk_reader_detail::carry_pending(r) || r->chunk_size < 3)
    return;
  const std::uint8_t* p = r->chunk;
  std::uint64_t i = r->chunk_bit >> 3;
  const std::uint64_t last = r->chunk_size - 3; // the last place a prefix can start
  // A byte above 1 at i + 2 rules out a prefix starting at i, i + 1 or i + 2, so all three are
  // passed at once.
  while (i <= last) {
    if (p[i + 2] > 1)
      i += 3;
    else if (p[i + 2] == 1 && p[i + 1] == 0 && p[i] == 0)
      break;
    else
      ++i;
  }
  // The last two bytes stay unread because a prefix may begin there and end in the next chunk: 10
  // bytes without a prefix stop at byte 8. The caller has peeked 24 bits and skipped 8, so the cap
  // does not move the position back.
  r->chunk_bit = std::min(i, last + 1) * 8;
  r->peek_width = 0;
}

} // namespace

ParseOutcome chunk_reader_next_start_code(ChunkBitReader* r) {
  if (chunk_reader_align(r) != kParseComplete)
    return kParseSuspended;
  for (;;) {
    std::uint32_t next;
    if (!chunk_reader_peek(r, 24, &next))
      return kParseSuspended;
    if (next == 0x000001)
      return kParseComplete;
    chunk_reader_skip(r, 8);
    skip_to_prefix_in_chunk(r);
  }
}
