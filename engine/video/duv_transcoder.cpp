#include "engine/video/duv_transcoder.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/record.h"
#include "engine/video/mpeg_video_headers.h"
#include "engine/video/vlc_tables.h"

namespace {

inline constexpr std::uint32_t kPieceSize = 1024;

// Output bits gathered MSB first into 1,024-byte pieces for the sink.
struct DuvWriter {
  std::uint8_t buffer[kPieceSize];
  std::uint32_t held;
  std::uint64_t pending;      // the low pending_bits bits are not stored yet
  int pending_bits;           // below 32 between calls
  std::uint64_t bits_written; // every bit put, padding of alignments included
  bool sink_failed;           // the sink refused a piece: it gets no more
};

// Places of the resumable steps.
enum SequenceState : std::uint16_t {
  kFindStart,          // S0
  kSequenceHeader,     // S1
  kKindOfStream,       // S2
  kSequenceExtension,  // S3
  kSequenceExtensions, // S4
  kPictureOrGroup,     // S5
  kGroupHeader,        // S6
  kGroupExtensions,    // S7
  kPictureHeader,      // S8
  kPictureCoding,      // S9
  kPictureExtensions,  // S10
  kPictureData,        // S11
  kAfterPicture,       // S12
  kRepeatedHeader,     // S13
  kRepeatedExtension,  // S14
  kEndOrMore,          // S15
  kSequenceEnd,        // S16
  kMpeg1Defaults,      // M0
  kMpeg1Next,          // M1
  kMpeg1PictureHeader,
  kMpeg1UserData,
  kMpeg1SequenceHeader,
  kMpeg1GroupHeader,
  kMpeg1PictureData,
};

enum PictureState : std::uint16_t { kPictureStart, kSlice, kAfterSlice, kPictureEnd };

enum SliceState : std::uint16_t {
  kSliceCode,
  kSliceQuantiser,
  kSliceFlag,
  kIntraSliceFlag,
  kIntraSlice,
  kReservedBits,
  kExtraFlag,
  kExtraInformation,
  kClosingBit,
  kMacroblock,
  kMoreMacroblocks,
  kSliceEnd,
};

enum MacroblockState : std::uint16_t {
  kStuffing,
  kEscape,
  kIncrement,
  kType,
  kDctType,
  kQuantiser,
  kMotionVectors,
  kBlocks,
};

enum MotionState : std::uint16_t { kFieldSelect, kMotionCode, kMotionResidual, kMarker };

enum BlockState : std::uint16_t { kDcSize, kDcDifferential, kCoefficients };

} // namespace

struct DuvTranscoder {
  MpegHeaderReader mpeg; // bit reader, header values and header parser cursors
  DuvSink sink;
  void* sink_user;
  SequenceState sequence;
  PictureState picture;
  SliceState slice;
  MacroblockState macroblock;
  MotionState motion;
  BlockState block;
  bool first_macroblock_of_frame;
  bool first_macroblock_of_slice;
  bool rebase[3];
  bool forced_quantiser;
  int macroblock_type;
  std::uint32_t slice_quantiser;
  std::int32_t dc_predictor[3];
  int block_count;
  int block_index;
  int motion_component;
  int motion_code;
  std::uint32_t dc_size;
  std::uint32_t slices_in_picture;
  std::uint32_t pictures;
  DuvWriter writer;
};

namespace {

// --- writer -----------------------------------------------------------------

void pass_piece(DuvTranscoder* t, std::uint32_t count) {
  DuvWriter& w = t->writer;
  if (!w.sink_failed) {
    const EngineResult written = t->sink(t->sink_user, w.buffer, count);
    if (written < 0) {
      w.sink_failed = true;
      chunk_reader_fail(&t->mpeg.bits, written);
    }
  }
  w.held = 0;
}

void store_byte(DuvTranscoder* t, std::uint8_t byte) {
  DuvWriter& w = t->writer;
  w.buffer[w.held % kPieceSize] = byte; // held stays below kPieceSize
  if (++w.held == kPieceSize)
    pass_piece(t, kPieceSize);
}

void store_word(DuvTranscoder* t, std::uint32_t word) {
  DuvWriter& w = t->writer;
  if (w.held + 4 > kPieceSize) {
    for (int shift = 24; shift >= 0; shift -= 8)
      store_byte(t, static_cast<std::uint8_t>(word >> shift));
    return;
  }
  word = __builtin_bswap32(word);
  __builtin_memcpy(w.buffer + w.held, &word, 4);
  w.held += 4;
  if (w.held == kPieceSize)
    pass_piece(t, kPieceSize);
}

// Appends the n (0..32) low bits of value, most significant first.
inline void put_bits(DuvTranscoder* t, std::uint32_t value, int n) {
  DuvWriter& w = t->writer;
  w.pending = (w.pending << n) | value;
  w.pending_bits += n;
  w.bits_written += static_cast<std::uint64_t>(n);
  if (w.pending_bits >= 32) {
    w.pending_bits -= 32;
    store_word(t, static_cast<std::uint32_t>(w.pending >> w.pending_bits));
  }
}

void put_code(DuvTranscoder* t, VlcCode c) { put_bits(t, c.code, c.length); }

// Stores every completed byte still held as pending bits. Bits are put in
// words for speed; this makes the output what storing each byte as soon as
// it is complete would have made, which matters when the work stops early.
void store_completed_bytes(DuvTranscoder* t) {
  DuvWriter& w = t->writer;
  while (w.pending_bits >= 8) {
    w.pending_bits -= 8;
    store_byte(t, static_cast<std::uint8_t>(w.pending >> w.pending_bits));
  }
}

// Zero bits up to a byte boundary (counted), then every whole byte stored.
void align_output(DuvTranscoder* t) {
  put_bits(t, 0, (8 - (t->writer.pending_bits & 7)) & 7);
  store_completed_bytes(t);
}

void put_end_code(DuvTranscoder* t, std::uint32_t code) {
  align_output(t);
  put_bits(t, code, 32);
}

// Stores a partly filled byte (its padding is not counted) and passes
// whatever the buffer holds.
void flush_output(DuvTranscoder* t) {
  DuvWriter& w = t->writer;
  if (w.pending_bits & 7) {
    const int pad = 8 - (w.pending_bits & 7);
    w.pending <<= pad;
    w.pending_bits += pad;
  }
  store_completed_bytes(t);
  if (w.held > 0)
    pass_piece(t, w.held);
}

// --- reading helpers ----------------------------------------------------------

// Outcome of reading one variable-length code.
enum class Vlc { found, none, wait };

// Looks a code up on the next bits (at most max_bits): found (consumed, its
// bits in *bits), none (max_bits real bits and no code: nothing read) or
// wait (too few bits to decide; carried over).
template <class Lookup>
Vlc read_vlc(ChunkBitReader* r, int max_bits, Lookup lookup, VlcMatch* match, std::uint32_t* bits) {
  std::uint32_t window;
  const int real = chunk_reader_window(r, max_bits, &window);
  *match = lookup(window);
  if (match->length != 0 && match->length <= real) {
    chunk_reader_skip(r, match->length);
    *bits = window >> (32 - match->length);
    return Vlc::found;
  }
  if (real == max_bits)
    return Vlc::none;
  chunk_reader_carry_over(r);
  return Vlc::wait;
}

bool peek_code(ChunkBitReader* r, std::uint32_t* code) { return chunk_reader_peek(r, 32, code); }

// --- block ----------------------------------------------------------------------

int component_of(int block_index) { return block_index < 4 ? 0 : 1 + (block_index % 2); }

bool dct_type_present(const MpegVideoState& v) {
  return v.picture_structure == 3 && v.frame_pred_frame_dct == 0;
}

int block_count_of(std::uint32_t chroma_format) {
  return chroma_format == 1 ? 6 : (chroma_format == 2 ? 8 : 12);
}

// Writes the DC difference e as dct_dc_size and dct_dc_differential.
void put_dc(DuvTranscoder* t, int component, std::int32_t e) {
  const std::uint32_t magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
  const int size = std::bit_width(magnitude);
  put_code(t, vlc_dct_dc_size_code(component, size));
  if (size != 0)
    put_bits(t, static_cast<std::uint32_t>(e > 0 ? e : e + (1 << size) - 1), size);
}

// The signed DC difference coded by dct_dc_differential of size bits.
// Size 0 has field 0 and gives 0; a field below half the range is negative.
std::int32_t dc_difference(std::uint32_t size, std::uint32_t field) {
  const auto value = static_cast<std::int32_t>(field);
  const std::int32_t range = std::int32_t{1} << size;
  return value < (range >> 1) ? value - (range - 1) : value;
}

std::int32_t largest_dc(const MpegVideoState& v) { return (1 << (8 + v.intra_dc_precision)) - 1; }

void transcode_dc(DuvTranscoder* t, int component, std::uint32_t size, std::uint32_t field) {
  const std::int32_t d = dc_difference(size, field);
  const int precision = static_cast<int>(t->mpeg.video.intra_dc_precision);
  std::int32_t value;
  if (t->rebase[component]) {
    value = (128 << precision) + d;
    t->rebase[component] = false;
  } else {
    value = t->dc_predictor[component] + d;
  }
  const std::int32_t largest = largest_dc(t->mpeg.video);
  value = value < 0 ? 0 : (value > largest ? largest : value);
  put_dc(t, component, value - t->dc_predictor[component]);
  t->dc_predictor[component] = value;
}

// Length of an escape whose leading bits are in the left-aligned window.
int escape_length(bool mpeg1, std::uint32_t window) {
  if (!mpeg1)
    return 24;
  const std::uint32_t level = (window >> 12) & 0xFF;
  return (level & 0x7F) == 0 ? 28 : 20;
}

enum class Coefficients { end_of_block, more, error };

// n (1..32) bits of the chunk from bit index `bit`, right-aligned.
std::uint32_t chunk_bits_at(const std::uint8_t* chunk, std::uint64_t size, std::uint64_t bit,
                            int n) {
  const std::uint64_t byte = bit >> 3;
  std::uint64_t bits = 0;
  if (byte + 8 <= size) {
    bits = load_be64(chunk + byte);
  } else {
    for (std::uint64_t i = 0; i < 8; ++i)
      bits = (bits << 8) | (byte + i < size ? chunk[byte + i] : 0);
  }
  return static_cast<std::uint32_t>((bits << (bit & 7)) >> (64 - n));
}

// Copies count bytes of the bit string that starts `shift` (0..7) bits into
// in; with a shift, in[count] is read as well.
void copy_shifted_bytes(std::uint8_t* out, const std::uint8_t* in, std::size_t count, int shift) {
  if (shift == 0) {
    __builtin_memcpy(out, in, count);
    return;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each byte is its own bits moved up and the next byte's moved down;
  // shifting 16-bit lanes moves bits across bytes, which the masks drop.
  const __m128i keep_high = _mm_set1_epi8(static_cast<char>(0xFF << shift));
  const __m128i keep_low = _mm_set1_epi8(static_cast<char>(0xFF >> (8 - shift)));
  const __m128i up = _mm_cvtsi32_si128(shift);
  const __m128i down = _mm_cvtsi32_si128(8 - shift);
  for (; i + 16 <= count; i += 16) {
    const __m128i these = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
    const __m128i high = _mm_and_si128(_mm_sll_epi16(these, up), keep_high);
    const __m128i low = _mm_and_si128(_mm_srl_epi16(next, down), keep_low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(high, low));
  }
#endif
  for (; i < count; ++i)
    out[i] = static_cast<std::uint8_t>((in[i] << shift) | (in[i + 1] >> (8 - shift)));
}

// Writes the chunk's bits from index `from` up to `to` unchanged: first up
// to the output's next byte boundary, then 32 bits at a time, then the rest.
// The 32-bit words go straight into the piece buffer while the chunk holds
// the byte after them; the bits stored and those left pending are the same
// as if every word had been put one by one, so pieces reach the sink at the
// same moments.
void copy_chunk_bits(DuvTranscoder* t, const std::uint8_t* chunk, std::uint64_t size,
                     std::uint64_t from, std::uint64_t to) {
  DuvWriter& w = t->writer;
  store_completed_bytes(t);
  if (w.pending_bits != 0 && to > from) {
    const int n = static_cast<int>(std::min<std::uint64_t>(8 - w.pending_bits, to - from));
    put_bits(t, chunk_bits_at(chunk, size, from, n), n);
    store_completed_bytes(t);
    from += static_cast<std::uint64_t>(n);
  }
  if (w.pending_bits == 0 && to - from >= 32) {
    const int shift = static_cast<int>(from & 7);
    const std::uint64_t first = from >> 3; // below size, as from < to
    const std::uint64_t whole = (to - from) >> 5;
    const std::uint64_t readable = (size - first - (shift != 0 ? 1 : 0)) >> 2;
    std::uint64_t bytes = std::min(whole, readable) * 4;
    while (bytes > 0) {
      const std::uint32_t room = kPieceSize - w.held;
      const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, room));
      copy_shifted_bytes(w.buffer + w.held, chunk + (from >> 3), n, shift);
      w.held += n;
      w.bits_written += std::uint64_t{n} * 8;
      from += std::uint64_t{n} * 8;
      bytes -= n;
      if (w.held == kPieceSize)
        pass_piece(t, kPieceSize);
    }
  }
  for (; to - from >= 32; from += 32)
    put_bits(t, chunk_bits_at(chunk, size, from, 32), 32);
  if (to > from) {
    const int n = static_cast<int>(to - from);
    put_bits(t, chunk_bits_at(chunk, size, from, n), n);
  }
}

// Runs of whole coefficient codes decided by the next IndexBits bits, in
// one byte: how many bits they take (the low six bits) and whether an
// end_of_block closes the run (kRunEndsBlock). A run of 0 bits means the
// first code needs the full lookup (an escape, a long code, or no code at
// all).
inline constexpr std::uint8_t kRunEndsBlock = 0x80;
inline constexpr std::uint8_t kRunBitsMask = 0x3F;
template <int IndexBits> using RunTable = std::array<std::uint8_t, 1 << IndexBits>;

template <int IndexBits> RunTable<IndexBits> make_code_runs(DctTable table) {
  RunTable<IndexBits> runs{};
  for (std::uint32_t index = 0; index < runs.size(); ++index) {
    const std::uint32_t window = index << (32 - IndexBits);
    int used = 0;
    bool ends_block = false;
    for (;;) {
      const DctMatch m = vlc_dct_coefficient(table, window << used);
      const int n = m.kind == DctCodeKind::coefficient ? m.length + 1 : m.length;
      const bool fits = used + n <= IndexBits;
      if (!fits || (m.kind != DctCodeKind::coefficient && m.kind != DctCodeKind::end_of_block))
        break;
      used += n;
      if (m.kind == DctCodeKind::end_of_block) {
        ends_block = true;
        break;
      }
    }
    runs[index] = static_cast<std::uint8_t>(used | (ends_block ? kRunEndsBlock : 0));
  }
  return runs;
}

template <int IndexBits> const RunTable<IndexBits>& code_runs(DctTable table) {
  static const RunTable<IndexBits> zero = make_code_runs<IndexBits>(DctTable::zero);
  static const RunTable<IndexBits> one = make_code_runs<IndexBits>(DctTable::one);
  return table == DctTable::zero ? zero : one;
}

// The runs of the walks below.
inline constexpr int kRunIndexBits = 14;
using CodeRunTable = RunTable<kRunIndexBits>;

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
inline std::uint64_t position(const InPlaceBits& b) {
  return static_cast<std::uint64_t>(b.next - b.chunk) * 8 - b.counted;
}

// Makes all 64 bits of cache stream bits, at least 56 of them counted;
// false (nothing changes but at_margin) near the chunk's end.
[[gnu::always_inline]] inline bool refill(InPlaceBits& b) {
  if (b.next > b.last) {
    b.at_margin = true;
    return false;
  }
  b.cache |= load_be64(b.next) >> b.counted;
  b.next += (b.counted ^ 63) >> 3; // whole bytes that fit after the counted bits
  b.counted |= 56;
  return true;
}

inline std::uint32_t window_of(const InPlaceBits& b) {
  return static_cast<std::uint32_t>(b.cache >> 32);
}

[[gnu::always_inline]] inline void consume(InPlaceBits& b, int n) {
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
[[gnu::always_inline]] inline Coefficients walk_coefficients(InPlaceBits& b, DctTable table,
                                                             const CodeRunTable& runs, bool mpeg1) {
  for (;;) {
    if (!refill(b))
      return Coefficients::more;
    std::uint8_t run;
#pragma GCC unroll 8
    for (int step = 0; step < kRunSteps; ++step) {
      run = runs[b.cache >> (64 - kRunIndexBits)];
      // Leaves the steps for a run of 0 bits or one that ends the block.
      if (static_cast<std::uint8_t>(run - 1) >= kRunEndsBlock - 1)
        goto special;
      consume(b, run);
    }
    continue;
  special:
    if (run != 0) {
      consume(b, run & kRunBitsMask);
      return Coefficients::end_of_block;
    }
    // A long code or an escape (up to 28 bits): refill first.
    if (!refill(b))
      return Coefficients::more;
    const std::uint32_t window = window_of(b);
    const DctMatch m = vlc_dct_coefficient(table, window);
    if (m.kind == DctCodeKind::coefficient)
      consume(b, m.length + 1);
    else if (m.kind == DctCodeKind::escape)
      consume(b, escape_length(mpeg1, window));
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

// The next bits in a register; the place just past them only moves when
// more are loaded.
struct TailBits {
  const std::uint8_t* chunk;
  std::uint64_t size;
  std::uint64_t end;   // index of the chunk bit just past the held ones
  std::uint64_t cache; // the held bits, left-aligned, zeros after them
  int cached;          // how many bits cache holds
};

TailBits tail_bits(const ChunkBitReader* r, const std::uint8_t* chunk) {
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

DctTable coefficient_table(const MpegVideoState& v) {
  return v.intra_vlc_format != 0 ? DctTable::one : DctTable::zero;
}

// Copies coefficient codes straight out of the chunk while it can.
Coefficients copy_coefficients_in_place(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  const std::uint8_t* chunk = chunk_reader_direct(r);
  if (chunk == nullptr)
    return Coefficients::more;
  TailBits b = tail_bits(r, chunk);
  const DctTable table = coefficient_table(t->mpeg.video);
  const Coefficients outcome = walk_tail_coefficients(b, table, code_runs<kTailRunIndexBits>(table),
                                                      t->mpeg.video.mpeg1 != 0);
  copy_chunk_bits(t, chunk, b.size, r->chunk_bit, tail_position(b));
  chunk_reader_set_direct_position(r, tail_position(b));
  return outcome;
}

// One coefficient code through the resumable reader.
Coefficients copy_one_coefficient(DuvTranscoder* t, DctTable table, bool* wait) {
  ChunkBitReader* r = &t->mpeg.bits;
  const VlcCode end = vlc_dct_end_of_block(table);
  std::uint32_t bits;
  *wait = true;
  if (!chunk_reader_peek(r, end.length, &bits))
    return Coefficients::more;
  if (bits == end.code) {
    chunk_reader_commit(r);
    put_code(t, end);
    *wait = false;
    return Coefficients::end_of_block;
  }
  if (!chunk_reader_peek(r, kDctCoefficientMaxBits + 1, &bits))
    return Coefficients::more;
  const DctMatch m = vlc_dct_coefficient(table, bits << (31 - kDctCoefficientMaxBits));
  if (m.kind == DctCodeKind::coefficient) {
    const int n = m.length + 1;
    chunk_reader_skip(r, n);
    put_bits(t, bits >> (kDctCoefficientMaxBits + 1 - n), n);
    *wait = false;
    return Coefficients::more;
  }
  const bool mpeg1 = t->mpeg.video.mpeg1 != 0;
  const int peek = mpeg1 ? 28 : 24;
  if (!chunk_reader_peek(r, peek, &bits))
    return Coefficients::more;
  *wait = false;
  if ((bits >> (peek - 6)) != kDctEscape.code)
    return Coefficients::error;
  const int n = escape_length(mpeg1, bits << (32 - peek));
  chunk_reader_skip(r, n);
  put_bits(t, bits >> (peek - n), n);
  return Coefficients::more;
}

bool copy_coefficients(DuvTranscoder* t) {
  const DctTable table = coefficient_table(t->mpeg.video);
  for (;;) {
    Coefficients c = copy_coefficients_in_place(t);
    bool wait = false;
    if (c == Coefficients::more)
      c = copy_one_coefficient(t, table, &wait);
    if (c == Coefficients::end_of_block)
      return true;
    if (c == Coefficients::error) {
      chunk_reader_fail(&t->mpeg.bits, ERR_INVALID_VIDEO_STREAM);
      return false;
    }
    if (wait)
      return false;
  }
}

bool transcode_block(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  const int component = component_of(t->block_index);
  for (;;) {
    switch (t->block) {
    case kDcSize: {
      VlcMatch m;
      std::uint32_t bits;
      const int max_bits =
          component == 0 ? kDctDcSizeLuminanceMaxBits : kDctDcSizeChrominanceMaxBits;
      const Vlc found = read_vlc(
          r, max_bits, [component](std::uint32_t w) { return vlc_dct_dc_size(component, w); }, &m,
          &bits);
      if (found != Vlc::found) // only waiting: both tables fill their code space
        return false;
      t->dc_size = static_cast<std::uint32_t>(m.value);
      t->block = kDcDifferential;
      break;
    }
    case kDcDifferential: {
      std::uint32_t field = 0;
      if (t->dc_size != 0 && !chunk_reader_read(r, static_cast<int>(t->dc_size), &field))
        return false;
      transcode_dc(t, component, t->dc_size, field);
      t->block = kCoefficients;
      break;
    }
    case kCoefficients:
      if (!copy_coefficients(t))
        return false;
      t->block = kDcSize;
      return true;
    }
  }
}

// --- macroblock -----------------------------------------------------------------

std::uint32_t f_code_of(const MpegVideoState& v, int component) {
  return component == 0 ? v.f_code_0_0 : v.f_code_0_1;
}

// The concealment motion vectors: read, never written.
bool skip_concealment_vectors(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  const MpegVideoState& v = t->mpeg.video;
  std::uint32_t bits;
  for (;;) {
    switch (t->motion) {
    case kFieldSelect:
      if (v.picture_structure != 3 && !chunk_reader_read(r, 1, &bits))
        return false;
      t->motion_component = 0;
      t->motion = kMotionCode;
      break;
    case kMotionCode: {
      VlcMatch m;
      const Vlc found = read_vlc(r, kMotionCodeMaxBits, vlc_motion_code, &m, &bits);
      if (found == Vlc::wait)
        return false;
      if (found == Vlc::none) {
        chunk_reader_fail(r, ERR_INVALID_VIDEO_STREAM);
        return false;
      }
      t->motion_code = m.value;
      t->motion = kMotionResidual;
      break;
    }
    case kMotionResidual: {
      const std::uint32_t f_code = f_code_of(v, t->motion_component);
      if (f_code != 1 && t->motion_code != 0 &&
          !chunk_reader_read(r, static_cast<int>(f_code) - 1, &bits))
        return false;
      t->motion = ++t->motion_component < 2 ? kMotionCode : kMarker;
      break;
    }
    case kMarker:
      if (!chunk_reader_read(r, 1, &bits))
        return false;
      t->motion = kFieldSelect;
      return true;
    }
  }
}

// Drops every code equal to c that comes next; false to wait for input.
bool drop_repeated(ChunkBitReader* r, VlcCode c, bool* done) {
  std::uint32_t bits;
  if (!chunk_reader_peek(r, c.length, &bits))
    return false;
  if (bits == c.code)
    chunk_reader_commit(r);
  else
    *done = true;
  return true;
}

bool read_increment(DuvTranscoder* t) {
  VlcMatch m;
  std::uint32_t bits;
  const Vlc found =
      read_vlc(&t->mpeg.bits, kAddressIncrementMaxBits, vlc_address_increment, &m, &bits);
  if (found == Vlc::wait)
    return false;
  if (found == Vlc::found && !t->first_macroblock_of_frame)
    put_bits(t, bits, m.length);
  return true;
}

bool read_macroblock_type(DuvTranscoder* t) {
  VlcMatch m;
  std::uint32_t bits;
  const Vlc found =
      read_vlc(&t->mpeg.bits, kMacroblockTypeIntraMaxBits, vlc_macroblock_type_intra, &m, &bits);
  if (found == Vlc::wait)
    return false;
  t->macroblock_type = kMacroblockIntra;
  if (found == Vlc::found) {
    t->macroblock_type = m.value;
    if (t->first_macroblock_of_slice && t->macroblock_type == kMacroblockIntra) {
      t->macroblock_type = kMacroblockIntraQuantiser;
      t->forced_quantiser = true;
    }
    put_code(t, vlc_macroblock_type_intra_code(t->macroblock_type));
  }
  return true;
}

bool transcode_macroblock(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  const MpegVideoState& v = t->mpeg.video;
  std::uint32_t bits;
  for (;;) {
    switch (t->macroblock) {
    case kStuffing: {
      bool done = v.mpeg1 == 0;
      while (!done)
        if (!drop_repeated(r, kMacroblockStuffing, &done))
          return false;
      t->macroblock = kEscape;
      break;
    }
    case kEscape: {
      bool done = false;
      while (!done)
        if (!drop_repeated(r, kMacroblockEscape, &done))
          return false;
      t->macroblock = kIncrement;
      break;
    }
    case kIncrement:
      if (!read_increment(t))
        return false;
      t->macroblock = kType;
      break;
    case kType:
      if (!read_macroblock_type(t))
        return false;
      t->macroblock = kDctType;
      break;
    case kDctType:
      if (dct_type_present(v)) {
        if (!chunk_reader_read(r, 1, &bits))
          return false;
        put_bits(t, bits, 1);
      }
      t->macroblock = kQuantiser;
      break;
    case kQuantiser:
      if (t->macroblock_type == kMacroblockIntraQuantiser) {
        if (t->forced_quantiser)
          bits = t->slice_quantiser;
        else if (!chunk_reader_read(r, 5, &bits))
          return false;
        put_bits(t, bits, 5);
        t->slice_quantiser = bits;
        t->forced_quantiser = false;
      }
      t->macroblock = kMotionVectors;
      break;
    case kMotionVectors:
      if (v.concealment_motion_vectors != 0 && !skip_concealment_vectors(t))
        return false;
      t->block_count = block_count_of(v.chroma_format);
      t->block_index = 0;
      t->macroblock = kBlocks;
      break;
    case kBlocks:
      for (; t->block_index < t->block_count; ++t->block_index)
        if (!transcode_block(t))
          return false;
      t->macroblock = kStuffing;
      return true;
    }
  }
}

// --- macroblocks copied unchanged ---------------------------------------------

// The header of a macroblock read straight out of the chunk.
struct MacroblockHead {
  std::uint32_t increment_bits;
  int increment_length;
  int type;          // after forcing a quantiser into the first of a slice
  bool forced;       // the quantiser is the slice's, not read
  std::uint32_t dct; // dct_type, when present
  std::uint32_t quantiser;
};

// Reads a macroblock's header up to its blocks when nothing unusual comes
// first: no stuffing or escape, a known increment and type. False when it
// cannot (the reader is then of no further use).
[[gnu::always_inline]] inline bool walk_macroblock_head(const MpegVideoState& v,
                                                        bool first_of_slice,
                                                        std::uint32_t slice_quantiser,
                                                        InPlaceBits& b, MacroblockHead* h) {
  if (!refill(b))
    return false;
  const std::uint32_t lead = window_of(b) >> (32 - kAddressIncrementMaxBits);
  if (lead == kMacroblockEscape.code || (v.mpeg1 != 0 && lead == kMacroblockStuffing.code))
    return false;
  const VlcMatch increment = vlc_address_increment(window_of(b));
  if (increment.length == 0)
    return false;
  h->increment_bits = window_of(b) >> (32 - increment.length);
  h->increment_length = increment.length;
  consume(b, increment.length);
  const VlcMatch type = vlc_macroblock_type_intra(window_of(b));
  if (type.length == 0)
    return false;
  consume(b, type.length);
  h->type = type.value;
  h->forced = first_of_slice && h->type == kMacroblockIntra;
  if (h->forced)
    h->type = kMacroblockIntraQuantiser;
  h->dct = 0;
  if (dct_type_present(v)) {
    h->dct = window_of(b) >> 31;
    consume(b, 1);
  }
  h->quantiser = slice_quantiser;
  if (h->type == kMacroblockIntraQuantiser && !h->forced) {
    h->quantiser = window_of(b) >> 27;
    consume(b, 5);
  }
  return true;
}

// Reads a block's dct_dc_size and dct_dc_differential (at most 21 bits).
[[gnu::always_inline]] inline void walk_dc(InPlaceBits& b, int component, std::uint32_t* size,
                                           std::uint32_t* field) {
  const VlcMatch code = vlc_dct_dc_size(component, window_of(b));
  consume(b, code.length);
  *size = static_cast<std::uint32_t>(code.value);
  *field = static_cast<std::uint32_t>(std::uint64_t{window_of(b)} >> (32 - *size));
  consume(b, code.value);
}

// Transcodes one whole macroblock straight out of the chunk when it lies
// there complete and nothing unusual comes first (no stuffing, escape or
// concealment motion vectors): the same output as transcode_macroblock, with
// the coefficient codes copied in runs. False when it cannot; then nothing
// changed.
bool transcode_macroblock_in_place(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  const MpegVideoState& v = t->mpeg.video;
  const std::uint8_t* chunk = chunk_reader_direct(r);
  InPlaceBits b;
  if (chunk == nullptr || v.concealment_motion_vectors != 0 ||
      !in_place_bits(chunk, r->chunk_size, r->chunk_bit, &b))
    return false;
  MacroblockHead head;
  if (!walk_macroblock_head(v, t->first_macroblock_of_slice, t->slice_quantiser, b, &head))
    return false;
  constexpr int kMostBlocks = 12;
  std::uint32_t sizes[kMostBlocks];
  std::uint32_t fields[kMostBlocks];
  std::uint64_t starts[kMostBlocks];
  std::uint64_t ends[kMostBlocks];
  const DctTable table = coefficient_table(v);
  const CodeRunTable& runs = code_runs<kRunIndexBits>(table);
  const int count = block_count_of(v.chroma_format);
  for (int i = 0; i < count; ++i) {
    if (!refill(b))
      return false;
    walk_dc(b, component_of(i), &sizes[i], &fields[i]);
    starts[i] = position(b);
    if (walk_coefficients(b, table, runs, v.mpeg1 != 0) != Coefficients::end_of_block)
      return false;
    ends[i] = position(b);
  }
  // As transcode_macroblock writes it.
  if (!t->first_macroblock_of_frame)
    put_bits(t, head.increment_bits, head.increment_length);
  t->macroblock_type = head.type;
  put_code(t, vlc_macroblock_type_intra_code(head.type));
  if (dct_type_present(v))
    put_bits(t, head.dct, 1);
  if (head.type == kMacroblockIntraQuantiser) {
    put_bits(t, head.quantiser, 5);
    t->slice_quantiser = head.quantiser;
    t->forced_quantiser = false;
  }
  for (int i = 0; i < count; ++i) {
    transcode_dc(t, component_of(i), sizes[i], fields[i]);
    copy_chunk_bits(t, chunk, b.size, starts[i], ends[i]);
  }
  chunk_reader_set_direct_position(r, position(b));
  return true;
}

// The component of each block: four luminance blocks, then Cb and Cr in turn.
inline constexpr int kComponentOfBlock[12] = {0, 0, 0, 0, 1, 2, 1, 2, 1, 2, 1, 2};

// Walks one macroblock of count blocks that the output keeps bit for bit: no
// stuffing or escape ahead, a known increment and type, and DC values that
// stay in range. The predictors and the slice quantiser change only when the
// whole macroblock was walked.
template <int Count>
[[gnu::always_inline]] inline bool walk_plain_macroblock(DuvTranscoder* t, InPlaceBits& b,
                                                         const CodeRunTable& runs) {
  const MpegVideoState& v = t->mpeg.video;
  MacroblockHead head;
  if (!walk_macroblock_head(v, false, t->slice_quantiser, b, &head))
    return false;
  std::int32_t predictor[3] = {t->dc_predictor[0], t->dc_predictor[1], t->dc_predictor[2]};
  const std::int32_t largest = largest_dc(v);
  const DctTable table = coefficient_table(v);
#pragma GCC unroll 12
  for (int i = 0; i < Count; ++i) {
    const int component = kComponentOfBlock[i];
    if (!refill(b))
      return false;
    std::uint32_t size;
    std::uint32_t field;
    walk_dc(b, component, &size, &field);
    const std::int32_t value = predictor[component] + dc_difference(size, field);
    if (static_cast<std::uint32_t>(value) > static_cast<std::uint32_t>(largest))
      return false;
    predictor[component] = value;
    if (walk_coefficients(b, table, runs, v.mpeg1 != 0) != Coefficients::end_of_block)
      return false;
  }
  std::copy(std::begin(predictor), std::end(predictor), t->dc_predictor);
  t->slice_quantiser = head.quantiser;
  return true;
}

// Walks the plain macroblocks of count blocks from b on, as far as they go
// (see copy_plain_macroblocks), and returns what follows them; b.at_margin
// tells that the walk stopped short of the chunk's end.
template <int Count>
SliceState walk_plain_macroblocks(DuvTranscoder* t, InPlaceBits& b, const CodeRunTable& runs) {
  SliceState next = kMacroblock;
  for (;;) {
    const InPlaceBits before = b;
    if (!walk_plain_macroblock<Count>(t, b, runs)) {
      const bool at_margin = b.at_margin;
      b = before;
      b.at_margin = at_margin;
      return next;
    }
    next = kMoreMacroblocks;
    if (!refill(b))
      return next;
    if ((b.cache >> (64 - 23)) == 0)
      return kSliceEnd;
    next = kMacroblock;
  }
}

// walk_plain_macroblock with a tail reader.
bool walk_tail_macroblock(DuvTranscoder* t, TailBits& b, const TailRunTable& runs) {
  const MpegVideoState& v = t->mpeg.video;
  if (!tail_fill(b, 32))
    return false;
  const std::uint32_t lead = tail_window(b) >> (32 - kAddressIncrementMaxBits);
  if (lead == kMacroblockEscape.code || (v.mpeg1 != 0 && lead == kMacroblockStuffing.code))
    return false;
  const VlcMatch increment = vlc_address_increment(tail_window(b));
  if (increment.length == 0)
    return false;
  tail_consume(b, increment.length);
  const VlcMatch type = vlc_macroblock_type_intra(tail_window(b));
  if (type.length == 0)
    return false;
  tail_consume(b, type.length);
  if (dct_type_present(v))
    tail_consume(b, 1);
  std::uint32_t quantiser = t->slice_quantiser;
  if (type.value == kMacroblockIntraQuantiser) {
    quantiser = tail_window(b) >> 27;
    tail_consume(b, 5);
  }
  std::int32_t predictor[3] = {t->dc_predictor[0], t->dc_predictor[1], t->dc_predictor[2]};
  const std::int32_t largest = largest_dc(v);
  const DctTable table = coefficient_table(v);
  const int count = block_count_of(v.chroma_format);
  for (int i = 0; i < count; ++i) {
    const int component = component_of(i);
    if (!tail_fill(b, 32))
      return false;
    const VlcMatch size = vlc_dct_dc_size(component, tail_window(b));
    tail_consume(b, size.length);
    std::uint32_t field = 0;
    if (size.value != 0) {
      field = tail_window(b) >> (32 - size.value);
      tail_consume(b, size.value);
    }
    const std::int32_t value = predictor[component] + dc_difference(size.value, field);
    if (value < 0 || value > largest)
      return false;
    predictor[component] = value;
    if (walk_tail_coefficients(b, table, runs, v.mpeg1 != 0) != Coefficients::end_of_block)
      return false;
  }
  std::copy(std::begin(predictor), std::end(predictor), t->dc_predictor);
  t->slice_quantiser = quantiser;
  return true;
}

// walk_plain_macroblocks with a tail reader.
[[gnu::noinline]] SliceState walk_tail_macroblocks(DuvTranscoder* t, TailBits& b) {
  const TailRunTable& runs = code_runs<kTailRunIndexBits>(coefficient_table(t->mpeg.video));
  SliceState next = kMacroblock;
  for (;;) {
    const TailBits before = b;
    if (!walk_tail_macroblock(t, b, runs)) {
      b = before;
      return next;
    }
    next = kMoreMacroblocks;
    if (!tail_fill(b, 23))
      return next;
    if ((b.cache >> (64 - 23)) == 0)
      return kSliceEnd;
    next = kMacroblock;
  }
}

// Which walk goes first over a slice's plain macroblocks: the one above,
// unless the slice starts less than kFarFromTheEnd bytes before the chunk's
// end and its end (the next start code) does not come kNearTheEnd bytes or
// more before it; then that walk would most likely come to the tail and have
// been made in vain, so the tail reader's goes alone.
inline constexpr std::uint64_t kFarFromTheEnd = 16384;
inline constexpr std::uint64_t kNearTheEnd = 3 * kTailMargin;

// Whether a start code prefix begins at or after byte `from` of the chunk
// and more than `room` bytes before its end.
bool start_code_ahead(const std::uint8_t* chunk, std::uint64_t size, std::uint64_t from,
                      std::uint64_t room) {
  if (size < room + 3)
    return false;
  const std::uint64_t limit = size - room; // a prefix's 0x01 lies before this
  for (std::uint64_t at = from; at + 2 < limit;) {
    const auto* one = static_cast<const std::uint8_t*>(
        __builtin_memchr(chunk + at + 2, 1, static_cast<std::size_t>(limit - (at + 2))));
    if (one == nullptr)
      return false;
    const auto index = static_cast<std::uint64_t>(one - chunk);
    if (chunk[index - 1] == 0 && chunk[index - 2] == 0)
      return true;
    at = index - 1;
  }
  return false;
}

// Copies the whole macroblocks that the output keeps bit for bit straight
// out of the chunk, as far as they go; true when at least one was copied,
// with the slice state set to what follows them. A slice that goes on to
// near the chunk's end is walked by a tail reader; so is one whose walk
// comes there unforeseen, from the start again.
bool copy_plain_macroblocks(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  const std::uint8_t* chunk = chunk_reader_direct(r);
  if (chunk == nullptr || t->first_macroblock_of_frame || t->first_macroblock_of_slice ||
      t->mpeg.video.concealment_motion_vectors != 0)
    return false;
  const std::uint64_t start = r->chunk_bit;
  std::uint64_t end = start;
  SliceState next = kMacroblock;
  bool near_end = true;
  InPlaceBits b;
  const std::uint64_t left = r->chunk_size - (start >> 3);
  if ((left > kFarFromTheEnd || start_code_ahead(chunk, r->chunk_size, start >> 3, kNearTheEnd)) &&
      in_place_bits(chunk, r->chunk_size, start, &b)) {
    const std::int32_t predictor[3] = {t->dc_predictor[0], t->dc_predictor[1], t->dc_predictor[2]};
    const std::uint32_t quantiser = t->slice_quantiser;
    const CodeRunTable& runs = code_runs<kRunIndexBits>(coefficient_table(t->mpeg.video));
    switch (block_count_of(t->mpeg.video.chroma_format)) {
    case 6:
      next = walk_plain_macroblocks<6>(t, b, runs);
      break;
    case 8:
      next = walk_plain_macroblocks<8>(t, b, runs);
      break;
    default:
      next = walk_plain_macroblocks<12>(t, b, runs);
      break;
    }
    near_end = b.at_margin;
    if (near_end) {
      std::copy(predictor, predictor + 3, t->dc_predictor);
      t->slice_quantiser = quantiser;
    } else {
      end = position(b);
    }
  }
  if (near_end) {
    TailBits tail = tail_bits(r, chunk);
    next = walk_tail_macroblocks(t, tail);
    end = tail_position(tail);
  }
  if (end == start)
    return false;
  copy_chunk_bits(t, chunk, r->chunk_size, start, end);
  chunk_reader_set_direct_position(r, end);
  t->slice = next;
  return true;
}

// --- slice and picture ------------------------------------------------------------

// Reads n bits into *value (dropped when null) and moves to next.
bool read_then(DuvTranscoder* t, int n, std::uint32_t* value, SliceState next) {
  std::uint32_t bits;
  if (!chunk_reader_read(&t->mpeg.bits, n, &bits))
    return false;
  if (value != nullptr)
    *value = bits;
  t->slice = next;
  return true;
}

void start_slice_macroblocks(DuvTranscoder* t) {
  t->first_macroblock_of_slice = true;
  const bool rebase = t->slices_in_picture != 0;
  for (bool& flag : t->rebase)
    flag = rebase;
}

void end_macroblock(DuvTranscoder* t) {
  t->first_macroblock_of_frame = false;
  t->first_macroblock_of_slice = false;
  for (bool& flag : t->rebase)
    flag = false;
}

// Slice heights above 2,800 lines and data partitioning are refused with the
// sequence, so neither slice_vertical_position_extension nor
// priority_breakpoint can occur here.
bool transcode_slice(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  std::uint32_t bits;
  for (;;) {
    switch (t->slice) {
    case kSliceCode:
      if (!read_then(t, 32, nullptr, kSliceQuantiser))
        return false;
      break;
    case kSliceQuantiser:
      if (!read_then(t, 5, &t->slice_quantiser, kSliceFlag))
        return false;
      break;
    case kSliceFlag:
      if (!chunk_reader_peek(r, 1, &bits))
        return false;
      t->slice = bits != 0 ? kIntraSliceFlag : kClosingBit;
      break;
    case kIntraSliceFlag:
      if (!read_then(t, 1, nullptr, kIntraSlice))
        return false;
      break;
    case kIntraSlice:
      if (!read_then(t, 1, nullptr, kReservedBits))
        return false;
      break;
    case kReservedBits:
      if (!read_then(t, 7, nullptr, kExtraFlag))
        return false;
      break;
    case kExtraFlag:
      if (!chunk_reader_peek(r, 1, &bits))
        return false;
      if (bits != 0) {
        chunk_reader_commit(r);
        t->slice = kExtraInformation;
      } else {
        t->slice = kClosingBit;
      }
      break;
    case kExtraInformation:
      if (!read_then(t, 8, nullptr, kExtraFlag))
        return false;
      break;
    case kClosingBit:
      if (!read_then(t, 1, nullptr, kMacroblock))
        return false;
      start_slice_macroblocks(t);
      break;
    case kMacroblock:
      if (t->macroblock == kStuffing && copy_plain_macroblocks(t))
        break;
      if (!(t->macroblock == kStuffing && transcode_macroblock_in_place(t)) &&
          !transcode_macroblock(t))
        return false;
      end_macroblock(t);
      t->slice = kMoreMacroblocks;
      break;
    case kMoreMacroblocks:
      if (!chunk_reader_peek(r, 23, &bits))
        return false;
      t->slice = bits != 0 ? kMacroblock : kSliceEnd;
      break;
    case kSliceEnd:
      if (chunk_reader_next_start_code(r) != kParseComplete)
        return false;
      ++t->slices_in_picture;
      t->slice = kSliceCode;
      return true;
    }
  }
}

bool is_slice_start_code(std::uint32_t code) {
  return code >= kSliceStartCodeFirst && code <= kSliceStartCodeLast;
}

bool transcode_picture_data(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  std::uint32_t code;
  for (;;) {
    switch (t->picture) {
    case kPictureStart:
      for (std::int32_t& predictor : t->dc_predictor)
        predictor = 128 << t->mpeg.video.intra_dc_precision;
      t->picture = kSlice;
      break;
    case kSlice:
      if (!transcode_slice(t))
        return false;
      t->picture = kAfterSlice;
      break;
    case kAfterSlice:
      if (!peek_code(r, &code))
        return false;
      t->picture = is_slice_start_code(code) ? kSlice : kPictureEnd;
      break;
    case kPictureEnd:
      if (chunk_reader_next_start_code(r) != kParseComplete)
        return false;
      t->slices_in_picture = 0;
      ++t->pictures;
      t->picture = kPictureStart;
      return true;
    }
  }
}

std::uint8_t frame_flags(const MpegVideoState& v) {
  std::uint8_t flags = static_cast<std::uint8_t>(v.intra_dc_precision & kDuvFlagDcPrecisionMask);
  if (v.mpeg1 != 0)
    flags |= kDuvFlagMpeg1;
  if (v.q_scale_type != 0)
    flags |= kDuvFlagQScaleType;
  if (v.intra_vlc_format != 0)
    flags |= kDuvFlagIntraVlcFormat;
  if (v.alternate_scan != 0)
    flags |= kDuvFlagAlternateScan;
  if (dct_type_present(v))
    flags |= kDuvFlagDctType;
  return flags;
}

void begin_frame(DuvTranscoder* t) {
  put_bits(t, frame_flags(t->mpeg.video), 8);
  t->first_macroblock_of_frame = true;
}

// --- sequence level ---------------------------------------------------------------

enum class Step { go_on, suspended, sequence_ended };

// Moves to next when the parser completed.
Step after(DuvTranscoder* t, ParseOutcome outcome, SequenceState next) {
  if (outcome != kParseComplete)
    return Step::suspended;
  t->sequence = next;
  return Step::go_on;
}

// The state an MPEG-1 stream moves to for the start code ahead.
SequenceState mpeg1_state_for(std::uint32_t code) {
  switch (code) {
  case kPictureStartCode:
    return kMpeg1PictureHeader;
  case kUserDataStartCode:
    return kMpeg1UserData;
  case kSequenceHeaderCode:
    return kMpeg1SequenceHeader;
  case kGroupStartCode:
    return kMpeg1GroupHeader;
  case kSequenceEndCode:
    return kSequenceEnd;
  default:
    return kMpeg1PictureData;
  }
}

Step sequence_step(DuvTranscoder* t) {
  MpegHeaderReader* m = &t->mpeg;
  ChunkBitReader* r = &m->bits;
  std::uint32_t code = 0;
  switch (t->sequence) {
  case kFindStart:
    return after(t, chunk_reader_next_start_code(r), kSequenceHeader);
  case kSequenceHeader:
    return after(t, parse_sequence_header(m), kKindOfStream);
  case kKindOfStream:
    if (!peek_code(r, &code))
      return Step::suspended;
    m->video.mpeg1 = code == kExtensionStartCode ? 0 : 1;
    t->sequence = m->video.mpeg1 != 0 ? kMpeg1Defaults : kSequenceExtension;
    return Step::go_on;
  case kSequenceExtension:
    return after(t, parse_sequence_extension(m), kSequenceExtensions);
  case kSequenceExtensions:
    return after(t, parse_extension_and_user_data(m, 0), kPictureOrGroup);
  case kPictureOrGroup:
    if (!peek_code(r, &code))
      return Step::suspended;
    t->sequence = code == kGroupStartCode ? kGroupHeader : kPictureHeader;
    return Step::go_on;
  case kGroupHeader:
    return after(t, parse_group_of_pictures_header(m), kGroupExtensions);
  case kGroupExtensions:
    return after(t, parse_extension_and_user_data(m, 1), kPictureHeader);
  case kPictureHeader:
    return after(t, parse_picture_header(m), kPictureCoding);
  case kPictureCoding:
    return after(t, parse_picture_coding_extension(m), kPictureExtensions);
  case kPictureExtensions:
    if (parse_extension_and_user_data(m, 2) != kParseComplete)
      return Step::suspended;
    begin_frame(t);
    t->sequence = kPictureData;
    return Step::go_on;
  case kPictureData:
  case kMpeg1PictureData:
    if (!transcode_picture_data(t))
      return Step::suspended;
    put_end_code(t, kDuvFrameEndCode);
    t->sequence = t->sequence == kPictureData ? kAfterPicture : kMpeg1Next;
    return Step::go_on;
  case kAfterPicture:
    if (!peek_code(r, &code))
      return Step::suspended;
    if (code == kPictureStartCode || code == kGroupStartCode)
      t->sequence = kPictureOrGroup;
    else
      t->sequence = code == kSequenceEndCode ? kEndOrMore : kRepeatedHeader;
    return Step::go_on;
  case kRepeatedHeader:
    return after(t, parse_sequence_header(m), kRepeatedExtension);
  case kRepeatedExtension:
    return after(t, parse_sequence_extension(m), kEndOrMore);
  case kEndOrMore:
    if (!peek_code(r, &code))
      return Step::suspended;
    t->sequence = code == kSequenceEndCode ? kSequenceEnd : kSequenceExtensions;
    return Step::go_on;
  case kSequenceEnd:
    if (!chunk_reader_read(r, 32, &code))
      return Step::suspended;
    put_end_code(t, kDuvSequenceEndCode);
    t->sequence = kFindStart;
    return Step::sequence_ended;
  case kMpeg1Defaults:
    set_mpeg1_defaults(&m->video);
    t->sequence = kMpeg1Next;
    return Step::go_on;
  case kMpeg1Next:
    if (!peek_code(r, &code))
      return Step::suspended;
    t->sequence = mpeg1_state_for(code);
    if (t->sequence == kMpeg1PictureData)
      begin_frame(t);
    return Step::go_on;
  case kMpeg1PictureHeader:
    return after(t, parse_picture_header(m), kMpeg1Next);
  case kMpeg1UserData:
    return after(t, skip_user_data(m), kMpeg1Next);
  case kMpeg1SequenceHeader:
    return after(t, parse_sequence_header(m), kMpeg1Next);
  case kMpeg1GroupHeader:
    return after(t, parse_group_of_pictures_header(m), kMpeg1Next);
  }
  return Step::suspended;
}

} // namespace

EngineResult duv_transcoder_create(DuvSink sink, void* user, DuvTranscoder** out) {
  RecordPtr<DuvTranscoder, record_free<DuvTranscoder>> t(record_new<DuvTranscoder>());
  *out = nullptr;
  if (t == nullptr)
    return ERR_OUT_OF_MEMORY;
  if (const EngineResult r = chunk_reader_init(&t->mpeg.bits); r < 0)
    return r;
  t->sink = sink;
  t->sink_user = user;
  *out = t.release();
  return 0;
}

EngineResult duv_transcoder_feed(DuvTranscoder* t, const std::uint8_t* bytes, std::uint32_t count) {
  if (t == nullptr || count == 0)
    return ERR_INVALID_PARAMETER;
  ChunkBitReader* r = &t->mpeg.bits;
  chunk_reader_begin(r, bytes, count);
  for (;;) {
    const Step step = sequence_step(t);
    if (r->result < 0)
      store_completed_bytes(t);
    if (step != Step::go_on || r->result != 0)
      return r->result;
  }
}

EngineResult duv_transcoder_finish(DuvTranscoder* t, DuvHeaderBytes* header) {
  if (t == nullptr)
    return ERR_INVALID_PARAMETER;
  ChunkBitReader* r = &t->mpeg.bits;
  if (r->result < 0)
    return r->result;
  if (chunk_reader_holds_input(r)) {
    store_completed_bytes(t);
    return ERR_INVALID_DATA_FILE;
  }
  flush_output(t);
  if (r->result < 0)
    return r->result;
  DuvHeader h{};
  h.size = static_cast<std::uint32_t>(t->writer.bits_written / 8 + kDuvSizeBias);
  h.width = static_cast<std::uint16_t>(t->mpeg.video.horizontal_size_value);
  h.height = static_cast<std::uint16_t>(t->mpeg.video.vertical_size_value);
  h.frame_count = t->pictures;
  *header = duv_header_pack(h);
  return 0;
}

EngineResult duv_transcoder_destroy(DuvTranscoder* t) {
  if (t == nullptr)
    return ERR_INVALID_PARAMETER;
  record_free(t);
  return 0;
}
