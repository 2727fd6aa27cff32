#include "engine/video/duv_macroblock_copy.h"

#include <algorithm>
#include <iterator>

#include "engine/video/duv_coefficient_walk.h"

namespace {

// The header of a macroblock read straight out of the chunk.
struct MacroblockHead {
  std::uint32_t increment_bits;
  int increment_length;
  int increment;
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
  if (!in_place_refill(b))
    return false;
  const std::uint32_t lead = in_place_window(b) >> (32 - kAddressIncrementMaxBits);
  if (lead == kMacroblockEscape.code || (v.mpeg1 != 0 && lead == kMacroblockStuffing.code))
    return false;
  const VlcMatch increment = vlc_address_increment(in_place_window(b));
  if (increment.length == 0)
    return false;
  h->increment_bits = in_place_window(b) >> (32 - increment.length);
  h->increment_length = increment.length;
  h->increment = increment.value;
  in_place_consume(b, increment.length);
  const VlcMatch type = vlc_macroblock_type_intra(in_place_window(b));
  if (type.length == 0)
    return false;
  in_place_consume(b, type.length);
  h->type = type.value;
  h->forced = first_of_slice && h->type == kMacroblockIntra;
  if (h->forced)
    h->type = kMacroblockIntraQuantiser;
  h->dct = 0;
  if (dct_type_present(v)) {
    h->dct = in_place_window(b) >> 31;
    in_place_consume(b, 1);
  }
  h->quantiser = slice_quantiser;
  if (h->type == kMacroblockIntraQuantiser && !h->forced) {
    h->quantiser = in_place_window(b) >> 27;
    in_place_consume(b, 5);
  }
  return true;
}

// Reads a block's dct_dc_size and dct_dc_differential (at most 21 bits).
[[gnu::always_inline]] inline void walk_dc(InPlaceBits& b, int component, std::uint32_t* size,
                                           std::uint32_t* field) {
  const VlcMatch code = vlc_dct_dc_size(component, in_place_window(b));
  in_place_consume(b, code.length);
  *size = static_cast<std::uint32_t>(code.value);
  *field = static_cast<std::uint32_t>(std::uint64_t{in_place_window(b)} >> (32 - *size));
  in_place_consume(b, code.value);
}

// The component of each block: four luminance blocks, then Cb and Cr in turn.
inline constexpr int kComponentOfBlock[12] = {0, 0, 0, 0, 1, 2, 1, 2, 1, 2, 1, 2};

// What the walks of plain macroblocks keep while they go: the running DC
// predictors and slice quantiser, and the picture's rules they need.
struct PlainWalk {
  std::int32_t predictor[3];
  std::uint32_t quantiser;
  std::int32_t address; // of the last macroblock walked
  std::int32_t largest_dc;
  DctTable table;
  bool mpeg1;
};

// Walks one macroblock of count blocks that the output keeps bit for bit: no
// stuffing or escape ahead, a known increment and type, and DC values that
// stay in range. The predictors and the slice quantiser change only when the
// whole macroblock was walked.
template <int Count>
[[gnu::always_inline]] inline bool walk_plain_macroblock(const MpegVideoState& v, PlainWalk& w,
                                                         InPlaceBits& b, const CodeRunTable& runs) {
  MacroblockHead head;
  if (!walk_macroblock_head(v, false, w.quantiser, b, &head))
    return false;
  std::int32_t predictor[3] = {w.predictor[0], w.predictor[1], w.predictor[2]};
#pragma GCC unroll 12
  for (int i = 0; i < Count; ++i) {
    const int component = kComponentOfBlock[i];
    if (!in_place_refill(b))
      return false;
    std::uint32_t size;
    std::uint32_t field;
    walk_dc(b, component, &size, &field);
    const std::int32_t value = predictor[component] + dc_difference(size, field);
    if (static_cast<std::uint32_t>(value) > static_cast<std::uint32_t>(w.largest_dc))
      return false;
    predictor[component] = value;
    if (walk_in_place_coefficients(b, w.table, runs, w.mpeg1) != Coefficients::end_of_block)
      return false;
  }
  std::copy(std::begin(predictor), std::end(predictor), w.predictor);
  w.quantiser = head.quantiser;
  w.address += head.increment;
  return true;
}

// Walks the plain macroblocks of count blocks from b on, as far as they go
// (see copy_plain_macroblocks), and returns what follows them; b.at_margin
// tells that the walk stopped short of the chunk's end.
template <int Count>
SliceState walk_plain_macroblocks(const MpegVideoState& v, PlainWalk& w, InPlaceBits& b,
                                  const CodeRunTable& runs) {
  SliceState next = kMacroblock;
  for (;;) {
    const InPlaceBits before = b;
    if (!walk_plain_macroblock<Count>(v, w, b, runs)) {
      const bool at_margin = b.at_margin;
      b = before;
      b.at_margin = at_margin;
      return next;
    }
    next = kMoreMacroblocks;
    if (!in_place_refill(b))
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
  t->macroblock_address += increment.value;
  return true;
}

// walk_plain_macroblocks with a tail reader.
[[gnu::noinline]] SliceState walk_tail_macroblocks(DuvTranscoder* t, TailBits& b) {
  const TailRunTable& runs = tail_code_runs(coefficient_table(t->mpeg.video));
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

} // namespace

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
  const CodeRunTable& runs = code_runs(table);
  const int count = block_count_of(v.chroma_format);
  for (int i = 0; i < count; ++i) {
    if (!in_place_refill(b))
      return false;
    walk_dc(b, component_of(i), &sizes[i], &fields[i]);
    starts[i] = in_place_position(b);
    if (walk_in_place_coefficients(b, table, runs, v.mpeg1 != 0) != Coefficients::end_of_block)
      return false;
    ends[i] = in_place_position(b);
  }
  // As the resumable path writes it.
  t->macroblock_address += head.increment;
  if (!t->first_macroblock_of_frame)
    duv_writer_put_bits(&t->writer, head.increment_bits, head.increment_length);
  t->macroblock_type = head.type;
  duv_writer_put_code(&t->writer, vlc_macroblock_type_intra_code(head.type));
  if (dct_type_present(v))
    duv_writer_put_bits(&t->writer, head.dct, 1);
  if (head.type == kMacroblockIntraQuantiser) {
    duv_writer_put_bits(&t->writer, head.quantiser, 5);
    t->slice_quantiser = head.quantiser;
    t->forced_quantiser = false;
  }
  for (int i = 0; i < count; ++i) {
    transcode_dc(t, component_of(i), sizes[i], fields[i]);
    duv_writer_copy_chunk_bits(&t->writer, chunk, b.size, starts[i], ends[i]);
  }
  chunk_reader_set_direct_position(r, in_place_position(b));
  return true;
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
    const MpegVideoState& v = t->mpeg.video;
    PlainWalk w{{t->dc_predictor[0], t->dc_predictor[1], t->dc_predictor[2]},
                t->slice_quantiser,
                t->macroblock_address,
                largest_dc(v),
                coefficient_table(v),
                v.mpeg1 != 0};
    const CodeRunTable& runs = code_runs(w.table);
    switch (block_count_of(v.chroma_format)) {
    case 6:
      next = walk_plain_macroblocks<6>(v, w, b, runs);
      break;
    case 8:
      next = walk_plain_macroblocks<8>(v, w, b, runs);
      break;
    default:
      next = walk_plain_macroblocks<12>(v, w, b, runs);
      break;
    }
    near_end = b.at_margin;
    if (!near_end) {
      end = in_place_position(b);
      std::copy(std::begin(w.predictor), std::end(w.predictor), t->dc_predictor);
      t->slice_quantiser = w.quantiser;
      t->macroblock_address = w.address;
    }
  }
  if (near_end) {
    TailBits tail = tail_bits(r, chunk);
    next = walk_tail_macroblocks(t, tail);
    end = tail_position(tail);
  }
  if (end == start)
    return false;
  duv_writer_copy_chunk_bits(&t->writer, chunk, r->chunk_size, start, end);
  chunk_reader_set_direct_position(r, end);
  t->slice = next;
  return true;
}
