// A most-significant-bit-first reader over input that arrives in chunks.
// A step that lacks data carries the unread rest of the chunk over into a
// small owned buffer and fails; when the next chunk arrives the input reads
// on seamlessly as the carried bytes followed by the new chunk, so every
// reading step can be repeated exactly where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/byte_order.h"
#include "engine/result.h"

// Outcome of a resumable reading step: complete, or suspended because the
// input ran out (the rest is carried over) or an error is in the result.
enum ParseOutcome : int { kParseComplete = 0, kParseSuspended = 1 };

struct ChunkBitReader {
  std::vector<std::uint8_t> carry;     // bytes left over from earlier chunks
  std::uint64_t carry_bit = 0;         // index of the next unread bit of carry
  const std::uint8_t* chunk = nullptr; // the caller's chunk, during one feed only
  std::uint32_t chunk_size = 0;
  std::uint64_t chunk_bit = 0; // index of the next unread bit of the chunk
  int peek_width = 0;          // the last successful peek (0: none)
  std::uint32_t peek_value = 0;
  EngineResult result = 0; // the first error recorded while parsing
};

inline constexpr std::size_t kCarryInitialCapacity = 1024;

// Gives the carry buffer its initial capacity: 0 or ERR_OUT_OF_MEMORY.
EngineResult chunk_reader_init(ChunkBitReader* r);
// Makes bytes the current chunk (read after any carried bytes); clears the result.
void chunk_reader_begin(ChunkBitReader* r, const std::uint8_t* bytes, std::uint32_t count);
// Records an error unless one is recorded already.
void chunk_reader_fail(ChunkBitReader* r, EngineResult code);

// Moves the unread rest of the chunk into the carry buffer and marks the
// chunk consumed (ERR_OUT_OF_MEMORY is recorded when the buffer cannot grow).
void chunk_reader_carry_over(ChunkBitReader* r);

// Unread bits in carry and chunk together, at most limit.
std::uint32_t chunk_reader_available(const ChunkBitReader* r, std::uint32_t limit);
// True while carried bytes are still unread (all input of earlier chunks
// that was never consumed).
bool chunk_reader_holds_input(const ChunkBitReader* r);

namespace chunk_reader_detail {

bool peek_slow(ChunkBitReader* r, int n, std::uint32_t* value);
void advance_slow(ChunkBitReader* r, std::uint64_t n);
int window_slow(ChunkBitReader* r, int n, std::uint32_t* window);

inline bool carry_pending(const ChunkBitReader* r) { return r->carry_bit != r->carry.size() * 8; }

// The next bits left-aligned (at least 57 of them real) when they can be
// taken straight from the chunk.
inline bool direct_bits(const ChunkBitReader* r, std::uint64_t* bits) {
  const std::uint64_t byte = r->chunk_bit >> 3;
  if (carry_pending(r) || byte + 8 > r->chunk_size)
    return false;
  *bits = load_be64(r->chunk + byte) << (r->chunk_bit & 7);
  return true;
}

inline bool valid_width(int n) { return static_cast<unsigned>(n - 1) < 32u; }

} // namespace chunk_reader_detail

// The next n (1..32) bits without consuming them. Fails (after carrying
// over) when fewer remain; nothing moves.
inline bool chunk_reader_peek(ChunkBitReader* r, int n, std::uint32_t* value) {
  using namespace chunk_reader_detail;
  if (r->peek_width == n && n != 0) {
    *value = r->peek_value;
    return true;
  }
  std::uint64_t bits;
  if (!valid_width(n) || !direct_bits(r, &bits))
    return peek_slow(r, n, value);
  r->peek_width = n;
  r->peek_value = static_cast<std::uint32_t>(bits >> (64 - n));
  *value = r->peek_value;
  return true;
}

// Consumes n bits known to be there (after a peek or window of at least n).
inline void chunk_reader_skip(ChunkBitReader* r, int n) {
  r->peek_width = 0;
  if (chunk_reader_detail::carry_pending(r))
    chunk_reader_detail::advance_slow(r, static_cast<std::uint64_t>(n));
  else
    r->chunk_bit += static_cast<std::uint64_t>(n);
}

// Consumes the bits of the last successful peek.
inline void chunk_reader_commit(ChunkBitReader* r) { chunk_reader_skip(r, r->peek_width); }

// Reads and consumes n (1..32) bits; on lack of data carries over, fails,
// and nothing moves.
inline bool chunk_reader_read(ChunkBitReader* r, int n, std::uint32_t* value) {
  if (!chunk_reader_peek(r, n, value))
    return false;
  chunk_reader_commit(r);
  return true;
}

// The next bits, at most n (1..32), first bit in bit 31 and zeros after the
// real ones; returns how many are real. Nothing moves and nothing is carried
// over: a caller that must wait for more calls chunk_reader_carry_over.
inline int chunk_reader_window(ChunkBitReader* r, int n, std::uint32_t* window) {
  using namespace chunk_reader_detail;
  std::uint64_t bits;
  if (!valid_width(n) || !direct_bits(r, &bits))
    return window_slow(r, n, window);
  *window = static_cast<std::uint32_t>(bits >> (64 - n)) << (32 - n);
  return n;
}

// Reads the bits up to the next byte boundary.
ParseOutcome chunk_reader_align(ChunkBitReader* r);
// Aligns, then skips bytes until the next bits are the prefix 0x000001,
// which stays unread.
ParseOutcome chunk_reader_next_start_code(ChunkBitReader* r);

// Direct access for hot loops: when no carried bits are pending, the chunk
// (whose next unread bit is chunk_bit); else null.
inline const std::uint8_t* chunk_reader_direct(const ChunkBitReader* r) {
  return chunk_reader_detail::carry_pending(r) ? nullptr : r->chunk;
}
// After a hot loop consumed bits of the chunk directly: the new bit index.
inline void chunk_reader_set_direct_position(ChunkBitReader* r, std::uint64_t chunk_bit) {
  r->chunk_bit = chunk_bit;
  r->peek_width = 0;
}
