// Fast walks over the codes of intra blocks lying whole in the current
// chunk: run tables that pass several coefficient codes per lookup, a
// reader that keeps the next bits in a register and stops a margin short of
// the chunk's end, and the reader that takes over near the end. A walk only
// finds where codes end; the caller copies the bits it passed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/byte_order.h"
#include "engine/video/chunk_bit_reader.h"
#include "engine/video/vlc_tables.h"

// How a walk over a block's coefficient codes ended: at its end_of_block,
// short of it (more to come: the chunk ends, or a single code was passed),
// or at a code of no table.
enum class Coefficients { end_of_block, more, error };

// Length of an escape whose leading bits are in the left-aligned window:
// 24 bits in MPEG-2; in MPEG-1 20, or 28 when the 8 level bits after the
// run are 0x00 or 0x80.
inline int escape_length(bool mpeg1, std::uint32_t window) {
  if (!mpeg1)
    return 24;
  const std::uint32_t level = (window >> 12) & 0xFF;
  return (level & 0x7F) == 0 ? 28 : 20;
}

// Runs of whole coefficient codes decided by the next IndexBits bits, in
// one byte: how many bits they take (the low six bits) and whether an
// end_of_block closes the run (kRunEndsBlock). A run of 0 bits means the
// first code needs the full lookup (an escape, a long code, or no code at
// all).
inline constexpr std::uint8_t kRunEndsBlock = 0x80;
inline constexpr std::uint8_t kRunBitsMask = 0x3F;
template <int IndexBits> using RunTable = std::array<std::uint8_t, 1 << IndexBits>;

// The runs of the in-place reader.
inline constexpr int kRunIndexBits = 14;
using CodeRunTable = RunTable<kRunIndexBits>;
const CodeRunTable& code_runs(DctTable table);

// --- reading in place ---------------------------------------------------------

// Reading straight out of the chunk with the next bits held in a register.
// A refill loads the eight bytes from `next` and puts them right after the
// counted bits, then moves `next` on by whole bytes; as `next` only depends
// on the count at the previous refill, the load never waits for the codes
// being looked up. Right after a refill all 64 bits of cache are stream bits
// and at least 56 are counted; until the next refill at most the counted
// bits may be consumed.
//
// These readers stop kTailMargin bytes short of the chunk's end, where the
// tail readers below take over: those read as the transcoder always has, so
// the walks end where they always did and each piece of output reaches the
// sink at the same moment as ever. As at most 56 bits are read after a
// refill, these readers never get closer to the end than kTailMargin + 1
// bytes. A tail reader that has come as far loads 8 bytes from at most 3
// bytes further on, so it cannot have found the chunk too short yet: a walk
// that one of these readers makes whole, a tail reader makes whole too.
inline constexpr std::uint64_t kTailMargin = 16;
static_assert(kTailMargin >= 10);

struct InPlaceBits {
  const std::uint8_t* chunk;
  std::uint64_t size;
  const std::uint8_t* next; // where the next refill loads from
  const std::uint8_t* last; // the last place a refill may load from
  std::uint64_t cache;      // the next stream bits, left-aligned
  std::uint64_t counted;    // 0..63: the next unread bit is 8 * next - counted
  bool at_margin;           // a refill failed for want of bytes
};

// A reader at bit index `bit` of the chunk; false when the chunk lacks the
// bytes for it and a refill.
[[gnu::always_inline]] inline bool in_place_bits(const std::uint8_t* chunk, std::uint64_t size,
                                                 std::uint64_t bit, InPlaceBits* b) {
  const std::uint64_t byte = bit >> 3;
  if (byte + 15 + kTailMargin > size)
    return false;
  const std::uint64_t skip = bit & 7;
  *b = InPlaceBits{chunk,
                   size,
                   chunk + byte + 7,
                   chunk + size - 8 - kTailMargin,
                   load_be64(chunk + byte) << skip,
                   56 - skip,
                   false};
  return true;
}

// Index of the next unread bit of the chunk.
inline std::uint64_t in_place_position(const InPlaceBits& b) {
  return static_cast<std::uint64_t>(b.next - b.chunk) * 8 - b.counted;
}

// Makes all 64 bits of cache stream bits, at least 56 of them counted;
// false (nothing changes but at_margin) near the chunk's end.
[[gnu::always_inline]] inline bool in_place_refill(InPlaceBits& b) {
  if (b.next > b.last) {
    b.at_margin = true;
    return false;
  }
  b.cache |= load_be64(b.next) >> b.counted;
  b.next += (b.counted ^ 63) >> 3; // whole bytes that fit after the counted bits
  b.counted |= 56;
  return true;
}

inline std::uint32_t in_place_window(const InPlaceBits& b) {
  return static_cast<std::uint32_t>(b.cache >> 32);
}

[[gnu::always_inline]] inline void in_place_consume(InPlaceBits& b, int n) {
  b.cache <<= n;
  b.counted -= static_cast<std::uint64_t>(n);
}

// Steps of the run lookup between two refills: each consumes at most
// kRunIndexBits and needs that many stream bits ahead.
inline constexpr int kRunSteps = 56 / kRunIndexBits;
static_assert(kRunSteps >= 1 && 64 - (kRunSteps - 1) * kRunIndexBits >= kRunIndexBits);

// Walks coefficient codes up to and including end_of_block. Stops early
// (more) near the chunk's end, or at a code of no table (error); the walked
// codes are consumed either way.
[[gnu::always_inline]] inline Coefficients
walk_in_place_coefficients(InPlaceBits& b, DctTable table, const CodeRunTable& runs, bool mpeg1) {
  for (;;) {
    if (!in_place_refill(b))
      return Coefficients::more;
    std::uint8_t run;
#pragma GCC unroll 8
    for (int step = 0; step < kRunSteps; ++step) {
      run = runs[b.cache >> (64 - kRunIndexBits)];
      // Leaves the steps for a run of 0 bits or one that ends the block.
      if (static_cast<std::uint8_t>(run - 1) >= kRunEndsBlock - 1)
        goto special;
      in_place_consume(b, run);
    }
    continue;
  special:
    if (run != 0) {
      in_place_consume(b, run & kRunBitsMask);
      return Coefficients::end_of_block;
    }
    // A long code or an escape (up to 28 bits): refill first.
    if (!in_place_refill(b))
      return Coefficients::more;
    const std::uint32_t window = in_place_window(b);
    const DctMatch m = vlc_dct_coefficient(table, window);
    if (m.kind == DctCodeKind::coefficient)
      in_place_consume(b, m.length + 1);
    else if (m.kind == DctCodeKind::escape)
      in_place_consume(b, escape_length(mpeg1, window));
    else
      return Coefficients::error;
  }
}

// --- reading near a chunk's end -------------------------------------------------

// The walks as the transcoder has always made them, for where the ones
// above stop short of the chunk's end: where these stop decides which bits
// are copied in one go, and so when a piece of output is passed on.
inline constexpr int kTailRunIndexBits = 12;
using TailRunTable = RunTable<kTailRunIndexBits>;
const TailRunTable& tail_code_runs(DctTable table);

// The next bits in a register; the place just past them only moves when
// more are loaded.
struct TailBits {
  const std::uint8_t* chunk;
  std::uint64_t size;
  std::uint64_t end;   // index of the chunk bit just past the held ones
  std::uint64_t cache; // the held bits, left-aligned, zeros after them
  int cached;          // how many bits cache holds
};

// A tail reader at the reader's place in its chunk (no carried bits pending).
inline TailBits tail_bits(const ChunkBitReader* r, const std::uint8_t* chunk) {
  return TailBits{chunk, r->chunk_size, r->chunk_bit, 0, 0};
}

inline std::uint64_t tail_position(const TailBits& b) {
  return b.end - static_cast<std::uint64_t>(b.cached);
}

// Makes at least need (up to 32) bits held; false near the chunk's end.
inline bool tail_fill(TailBits& b, int need) {
  if (b.cached >= need)
    return true;
  const std::uint64_t byte = b.end >> 3;
  if (byte + 8 > b.size)
    return false;
  const int fresh = 64 - static_cast<int>(b.end & 7); // real bits of the loaded word
  b.cache |= (load_be64(b.chunk + byte) << (b.end & 7)) >> b.cached;
  const int held = std::min(64, b.cached + fresh);
  b.end += static_cast<std::uint64_t>(held - b.cached);
  b.cached = held;
  return true;
}

inline std::uint32_t tail_window(const TailBits& b) {
  return static_cast<std::uint32_t>(b.cache >> 32);
}

inline void tail_consume(TailBits& b, int n) {
  b.cache <<= n;
  b.cached -= n;
}

// walk_in_place_coefficients with a tail reader.
[[gnu::always_inline]] inline Coefficients
walk_tail_coefficients(TailBits& b, DctTable table, const TailRunTable& runs, bool mpeg1) {
  for (;;) {
    if (!tail_fill(b, 28))
      return Coefficients::more;
    const std::uint8_t run = runs[b.cache >> (64 - kTailRunIndexBits)];
    if (static_cast<std::uint8_t>(run - 1) < kRunEndsBlock - 1) {
      tail_consume(b, run);
      continue;
    }
    if (run != 0) {
      tail_consume(b, run & kRunBitsMask);
      return Coefficients::end_of_block;
    }
    const std::uint32_t window = tail_window(b);
    const DctMatch m = vlc_dct_coefficient(table, window);
    if (m.kind == DctCodeKind::coefficient)
      tail_consume(b, m.length + 1);
    else if (m.kind == DctCodeKind::escape)
      tail_consume(b, escape_length(mpeg1, window));
    else
      return Coefficients::error;
  }
}
