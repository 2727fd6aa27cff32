/*
 * Transcodes the slices of a picture: slice headers are read and dropped, and the macroblocks are
 * written on without them. Picture, slice, macroblock, motion vectors and block are nested state
 * machines whose places live in the DuvTranscoder, so a false return unwinds to the caller and a
 * later call with more input goes on at the same step. False also follows a failed reader.
 * begin_frame sets up the flags and the requantiser that the macroblocks rely on, so it has to
 * come before them. Between macroblocks the in-place copies are tried first, and the resumable
 * path takes what they decline.
 */
#include "engine/video/duv_slice_transcode.h"

#include "engine/video/duv_coefficient_walk.h"
#include "engine/video/duv_macroblock_copy.h"

namespace {

// Outcome of reading one variable-length code.
enum class Vlc { found, none, wait };

// Looks a code up on the next bits (at most max_bits): found (consumed, its
// bits in *bits), none (max_bits real bits and no code: nothing read) or
// wait (too few bits to decide; carried over).
template <class Lookup>
Vlc read_vlc(ChunkBitReader* r, int max_bits, Lookup lookup, VlcMatch* match, std::uint32_t* bits) {
  std::uint32_t window;
  // The window is aligned to the top of its 32 bits; real tells how many of the wanted bits have
  // arrived.
  const int real = chunk_reader_window(r, max_bits, &window);
  *match = lookup(window);
  // A match longer than the real bits rests on bits that are not there yet: a 5-bit match with 3
  // real bits counts as waiting, not as found.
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

// --- block ----------------------------------------------------------------------

// Copies coefficient codes straight out of the chunk while it can.
Coefficients copy_coefficients_in_place(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  const std::uint8_t* chunk = chunk_reader_direct(r);
  // Without direct access to the chunk nothing is copied here; copy_coefficients then reads one
  // code the resumable way and tries again.
  if (chunk == nullptr)
    return Coefficients::more;
  TailBits b = tail_bits(r, chunk);
  const DctTable table = coefficient_table(t->mpeg.video);
  const Coefficients outcome =
      walk_tail_coefficients(b, table, tail_code_runs(table), t->mpeg.video.mpeg1 != 0);
  // What was walked is copied whatever the outcome, and before the reader moves, since chunk_bit
  // still marks where the walk began.
  duv_writer_copy_chunk_bits(&t->writer, chunk, b.size, r->chunk_bit, tail_position(b));
  chunk_reader_set_direct_position(r, tail_position(b));
  return outcome;
}

// What reading one coefficient code gave.
enum class CodeRead { end_of_block, coefficient, wait, error };

// One coefficient code as read: its bits (right-aligned) and length, and
// for a coefficient its run and signed level.
struct CoefficientCode {
  std::uint32_t bits;
  int length;
  int run;
  int level;
};

// The level of an escape's n bits (24 in MPEG-2 form, 20 or 28 in MPEG-1
// form), right-aligned.
int escape_level(std::uint32_t bits, int n) {
  // Six bits of escape and six of run come first, so 24 bits leave a 12-bit two's complement
  // level: 0xFFF is -1.
  if (n == 24) {
    const int v = static_cast<int>(bits & 0xFFF);
    return v >= 2048 ? v - 4096 : v;
  }
  if (n == 20) {
    const int v = static_cast<int>(bits & 0xFF);
    return v >= 128 ? v - 256 : v;
  }
  // The 28-bit form has a 16-bit level whose top bit gives the sign: 0x0080 is 128, and 0x8001 is
  // 1 - 256 = -255.
  const int v = static_cast<int>(bits & 0xFF);
  return (bits & 0x8000) != 0 ? v - 256 : v;
}

// Reads one coefficient code (or end_of_block) through the resumable reader.
CodeRead read_coefficient(ChunkBitReader* r, DctTable table, bool mpeg1, CoefficientCode* c) {
  // Tried first and with its own length only, so that a block whose end is the last thing at hand
  // finishes without waiting for the longer peeks below.
  const VlcCode end = vlc_dct_end_of_block(table);
  std::uint32_t bits;
  if (!chunk_reader_peek(r, end.length, &bits))
    return CodeRead::wait;
  if (bits == end.code) {
    chunk_reader_commit(r);
    *c = {end.code, end.length, 0, 0};
    return CodeRead::end_of_block;
  }
  // Room for the longest table code and its sign. A peek consumes nothing by itself, so after a
  // wait the code is read again from its first bit.
  if (!chunk_reader_peek(r, kDctCoefficientMaxBits + 1, &bits))
    return CodeRead::wait;
  // Moves the peeked bits to the top of the word, where the lookup expects them: 32 - (max + 1) =
  // 31 - max.
  const DctMatch m = vlc_dct_coefficient(table, bits << (31 - kDctCoefficientMaxBits));
  if (m.kind == DctCodeKind::coefficient) {
    // m.length leaves out the sign, which is the last bit of the code; whatever was peeked beyond
    // it is shifted away below.
    const int n = m.length + 1;
    chunk_reader_skip(r, n);
    bits >>= kDctCoefficientMaxBits + 1 - n;
    *c = {bits, n, m.run, (bits & 1) != 0 ? -m.level : m.level};
    return CodeRead::coefficient;
  }
  // The longest escape of the form is peeked before the real length is known. An MPEG-1 escape may
  // turn out to have 20 bits, and then just those are skipped.
  const int peek = mpeg1 ? 28 : 24;
  if (!chunk_reader_peek(r, peek, &bits))
    return CodeRead::wait;
  if ((bits >> (peek - 6)) != kDctEscape.code)
    return CodeRead::error;
  const int n = escape_length(mpeg1, bits << (32 - peek));
  chunk_reader_skip(r, n);
  // The run lies right below the six escape bits: with n = 24 it is bits 12 to 17, counted from
  // the lowest.
  bits >>= peek - n;
  *c = {bits, n, static_cast<int>((bits >> (n - 12)) & 63), escape_level(bits, n)};
  return CodeRead::coefficient;
}

// One coefficient code through the resumable reader, copied as it stands.
Coefficients copy_one_coefficient(DuvTranscoder* t, DctTable table, bool* wait) {
  CoefficientCode c;
  // The flag tells two kinds of "more" apart: one code was copied and the loop can go on, or input
  // ran out and nothing was written.
  const CodeRead read = read_coefficient(&t->mpeg.bits, table, t->mpeg.video.mpeg1 != 0, &c);
  *wait = read == CodeRead::wait;
  if (read == CodeRead::wait)
    return Coefficients::more;
  if (read == CodeRead::error)
    return Coefficients::error;
  duv_writer_put_bits(&t->writer, c.bits, c.length);
  return read == CodeRead::end_of_block ? Coefficients::end_of_block : Coefficients::more;
}

// Writes a coefficient: its table code and sign, else an escape in the
// stream's form.
void put_coefficient(DuvWriter* w, DctTable table, bool mpeg1, int run, int level) {
  const int magnitude = level < 0 ? -level : level;
  const VlcCode code = vlc_dct_coefficient_code(table, run, magnitude);
  if (code.length != 0) {
    duv_writer_put_bits(w, (std::uint32_t{code.code} << 1) | (level < 0 ? 1 : 0), code.length + 1);
    return;
  }
  // Escape and run fill 12 bits. The run fits its six even with dropped runs added, because the
  // caller refuses positions above 63.
  duv_writer_put_bits(w, (kDctEscape.code << 6) | static_cast<std::uint32_t>(run), 12);
  const auto bits = static_cast<std::uint32_t>(level);
  // The counterpart of escape_level: -5 becomes 0xFFB in the 12-bit form. In MPEG-1 magnitudes up
  // to 127 take one byte, while 200 becomes 0x00C8 and -200 becomes 0x8038.
  if (!mpeg1)
    duv_writer_put_bits(w, bits & 0xFFF, 12);
  else if (magnitude <= 127)
    duv_writer_put_bits(w, bits & 0xFF, 8);
  else
    duv_writer_put_bits(w, level > 0 ? bits : 0x8000 | (bits & 0xFF), 16);
}

// The coefficients of a block, each level requantised to the default
// matrix; those that round away to 0 leave their run to the next one.
bool requantise_coefficients(DuvTranscoder* t) {
  // Position and dropped run are kept in the transcoder rather than in locals, so a block
  // interrupted by a wait goes on with the right values.
  const DctTable table = coefficient_table(t->mpeg.video);
  const bool mpeg1 = t->mpeg.video.mpeg1 != 0;
  const int component = component_of(t->block_index);
  for (;;) {
    CoefficientCode c;
    const CodeRead read = read_coefficient(&t->mpeg.bits, table, mpeg1, &c);
    if (read == CodeRead::wait)
      return false;
    const int position = t->coefficient_position + c.run;
    // 63 is the last position of a block: a run of 4 from position 60 would land on 64, which
    // fails the stream.
    if (read == CodeRead::error || (read == CodeRead::coefficient && position > 63)) {
      chunk_reader_fail(&t->mpeg.bits, ERR_INVALID_VIDEO_STREAM);
      return false;
    }
    // Levels dropped at the end of a block need no code, as end_of_block already says that the
    // rest is 0. The position restarts at 1 because the DC value holds 0.
    if (read == CodeRead::end_of_block) {
      duv_writer_put_code(&t->writer, vlc_dct_end_of_block(table));
      t->coefficient_position = 1;
      t->dropped_run = 0;
      return true;
    }
    const int requantised = intra_requantise(t->requantiser, component, position, c.level);
    if (requantised == 0) {
      // The dropped coefficient counts as one more zero. From position 1, a dropped one with run 2
      // leaves 3; a kept one with run 3 is then written with run 6 and still lands on position 7.
      t->dropped_run += c.run + 1;
    } else {
      put_coefficient(&t->writer, table, mpeg1, c.run + t->dropped_run, requantised);
      t->dropped_run = 0;
    }
    t->coefficient_position = position + 1;
  }
}

bool copy_coefficients(DuvTranscoder* t) {
  if (t->requantise)
    return requantise_coefficients(t);
  const DctTable table = coefficient_table(t->mpeg.video);
  // The bulk walk and the resumable reader take turns: a code that the walk cannot finish goes
  // through the reader, after which the walk is tried again from the new place.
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
    // A wait also comes back as "more"; without this test the loop would spin with no input to
    // read.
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
      // Kept in the transcoder because the differential may only arrive with a later call.
      t->dc_size = static_cast<std::uint32_t>(m.value);
      t->block = kDcDifferential;
      break;
    }
    case kDcDifferential: {
      std::uint32_t field = 0;
      // Size 0 has no differential bits, so nothing is read and the field stays 0.
      if (t->dc_size != 0 && !chunk_reader_read(r, static_cast<int>(t->dc_size), &field))
        return false;
      // The state moves on right after this, so a wait among the coefficients cannot make the DC
      // value be handled twice.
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
  // The vectors are parsed only to find where the blocks start; their state lives in the
  // transcoder too, as any of these reads may have to wait.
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
      // A residual has f_code - 1 bits, so an f_code of 3 means 2 bits. With an f_code of 1 or a
      // motion code of 0 there is none.
      if (f_code != 1 && t->motion_code != 0 &&
          !chunk_reader_read(r, static_cast<int>(f_code) - 1, &bits))
        return false;
      // Component 0 leads back to a second motion code, component 1 on to the marker.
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

// Skips every code equal to c that comes next (*done once another code
// comes); false to wait for input.
bool skip_repeated_code(ChunkBitReader* r, VlcCode c, bool* done) {
  // Takes one code per call at most, so the caller repeats until *done. A different code is only
  // peeked and stays for the next read.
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
  if (found == Vlc::found) {
    // The address moves on even for the first macroblock of a frame, whose increment is not
    // written.
    t->macroblock_address += m.value;
    if (!t->first_macroblock_of_frame)
      duv_writer_put_bits(&t->writer, bits, m.length);
  }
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
    // Slice headers are not written, so the slice's quantiser has to travel with its first
    // macroblock: a plain intra type becomes the one with a quantiser, and kQuantiser supplies the
    // value.
    if (t->first_macroblock_of_slice && t->macroblock_type == kMacroblockIntra) {
      t->macroblock_type = kMacroblockIntraQuantiser;
      t->forced_quantiser = true;
    }
    duv_writer_put_code(&t->writer, vlc_macroblock_type_intra_code(t->macroblock_type));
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
      // Only MPEG-1 has macroblock stuffing; otherwise this step is done at once.
      bool done = v.mpeg1 == 0;
      while (!done)
        if (!skip_repeated_code(r, kMacroblockStuffing, &done))
          return false;
      t->macroblock = kEscape;
      break;
    }
    case kEscape: {
      bool done = false;
      while (!done) {
        if (!skip_repeated_code(r, kMacroblockEscape, &done))
          return false;
        // An escape moves the address but is not itself written.
        if (!done)
          t->macroblock_address += kMacroblockEscapeIncrement;
      }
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
        duv_writer_put_bits(&t->writer, bits, 1);
      }
      t->macroblock = kQuantiser;
      break;
    case kQuantiser:
      if (t->macroblock_type == kMacroblockIntraQuantiser) {
        // A forced quantiser has no bits in the input, so the slice's value is used and nothing is
        // read; the output gets 5 bits either way.
        if (t->forced_quantiser)
          bits = t->slice_quantiser;
        else if (!chunk_reader_read(r, 5, &bits))
          return false;
        duv_writer_put_bits(&t->writer, bits, 5);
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
      // The index is a field, so after a wait the loop goes on with the unfinished block, not with
      // the first.
      for (; t->block_index < t->block_count; ++t->block_index)
        if (!transcode_block(t))
          return false;
      // Back at kStuffing, no macroblock is half done; transcode_slice relies on this before it
      // tries the in-place copies.
      t->macroblock = kStuffing;
      return true;
    }
  }
}

// --- slice and picture ------------------------------------------------------------

// Reads a slice header field of n bits into *value (dropped when null) and
// moves the slice to next.
bool read_slice_field(DuvTranscoder* t, int n, std::uint32_t* value, SliceState next) {
  std::uint32_t bits;
  if (!chunk_reader_read(&t->mpeg.bits, n, &bits))
    return false;
  if (value != nullptr)
    *value = bits;
  // The state moves only after a successful read, so a wait leaves the same field to be read next
  // time.
  t->slice = next;
  return true;
}

void start_slice_macroblocks(DuvTranscoder* t) {
  t->first_macroblock_of_slice = true;
  // MPEG restarts DC prediction at each slice, while dc_predictor is reset once per picture. The
  // first macroblock of a later slice is therefore marked for rebasing; the first slice agrees
  // with the reset already.
  const bool rebase = t->slices_in_picture != 0;
  for (bool& flag : t->rebase)
    flag = rebase;
}

// These marks hold for one macroblock only. copy_plain_macroblocks needs no such call, since it
// declines the first macroblock of a frame or slice.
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
      // The address is set to one before the row, so that the first increment lands in it: row 3
      // with 45 columns gives 2 * 45 - 1 = 89, and an increment of 1 leads to 90.
      if (!read_slice_field(t, 32, &bits, kSliceQuantiser))
        return false;
      // The slice's row is its start code's last byte, counted from 1.
      t->macroblock_address =
          static_cast<std::int32_t>((bits & 0xFF) - 1) * macroblock_columns(t->mpeg.video) - 1;
      break;
    case kSliceQuantiser:
      if (!read_slice_field(t, 5, &t->slice_quantiser, kSliceFlag))
        return false;
      break;
    case kSliceFlag:
      // Only peeked: a 1 is the flag that the next state reads, while a 0 is already the closing
      // bit and must be left for kClosingBit.
      if (!chunk_reader_peek(r, 1, &bits))
        return false;
      t->slice = bits != 0 ? kIntraSliceFlag : kClosingBit;
      break;
    case kIntraSliceFlag:
      if (!read_slice_field(t, 1, nullptr, kIntraSlice))
        return false;
      break;
    case kIntraSlice:
      if (!read_slice_field(t, 1, nullptr, kReservedBits))
        return false;
      break;
    case kReservedBits:
      if (!read_slice_field(t, 7, nullptr, kExtraFlag))
        return false;
      break;
    case kExtraFlag:
      if (!chunk_reader_peek(r, 1, &bits))
        return false;
      // Each 1 announces eight more bits, which are dropped before the next flag is looked at; a 0
      // stays unread as the closing bit.
      if (bits != 0) {
        chunk_reader_commit(r);
        t->slice = kExtraInformation;
      } else {
        t->slice = kClosingBit;
      }
      break;
    case kExtraInformation:
      if (!read_slice_field(t, 8, nullptr, kExtraFlag))
        return false;
      break;
    case kClosingBit:
      if (!read_slice_field(t, 1, nullptr, kMacroblock))
        return false;
      start_slice_macroblocks(t);
      break;
    case kMacroblock: {
      // Requantised coefficients are walked one by one.
      const bool whole = t->macroblock == kStuffing && !t->requantise;
      // These copies work on complete macroblocks, hence the test that none is half done. A
      // successful run has already set t->slice to what follows it.
      if (whole && copy_plain_macroblocks(t))
        break;
      // The order matters: the in-place attempt changes nothing when it declines, so the resumable
      // path can start on the same macroblock.
      if (!(whole && transcode_macroblock_in_place(t)) && !transcode_macroblock(t))
        return false;
      end_macroblock(t);
      t->slice = kMoreMacroblocks;
      break;
    }
    case kMoreMacroblocks:
      // 23 zero bits cannot begin another macroblock here; they lead up to the next start code.
      // The peek leaves them in place for the search in kSliceEnd.
      if (!chunk_reader_peek(r, 23, &bits))
        return false;
      t->slice = bits != 0 ? kMacroblock : kSliceEnd;
      break;
    case kSliceEnd:
      if (chunk_reader_next_start_code(r) != kParseComplete)
        return false;
      // Counted only once the next start code is found, so a wait there cannot count the slice
      // twice.
      ++t->slices_in_picture;
      t->slice = kSliceCode;
      return true;
    }
  }
}

bool is_slice_start_code(std::uint32_t code) {
  return code >= kSliceStartCodeFirst && code <= kSliceStartCodeLast;
}

// The byte that opens a frame. It has to agree with what is written later: the dct_type flag comes
// from the same test that decides whether macroblocks carry that bit.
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

} // namespace

bool transcode_picture_data(DuvTranscoder* t) {
  ChunkBitReader* r = &t->mpeg.bits;
  std::uint32_t code;
  for (;;) {
    switch (t->picture) {
    case kPictureStart:
      // The middle of the DC range: 128 at precision 0, 512 at precision 2.
      for (std::int32_t& predictor : t->dc_predictor)
        predictor = 128 << t->mpeg.video.intra_dc_precision;
      t->picture = t->pictures < t->pass_over_before ? kPassOver : kSlice;
      break;
    case kPassOver:
      // From slice start code to slice start code; a stream that ends here
      // never counts the picture as whole.
      t->macroblock_address = -1;
      if (chunk_reader_next_start_code(r) != kParseComplete || !peek_start_code(r, &code))
        return false;
      if (!is_slice_start_code(code)) {
        t->picture = kPictureEnd;
        break;
      }
      // Steps over this slice's start code, or the next search would stop at it again.
      chunk_reader_skip(r, 32);
      break;
    case kSlice:
      if (!transcode_slice(t))
        return false;
      t->picture = kAfterSlice;
      break;
    // The code is only peeked, because transcode_slice reads it again for the slice's row.
    case kAfterSlice:
      if (!peek_start_code(r, &code))
        return false;
      t->picture = is_slice_start_code(code) ? kSlice : kPictureEnd;
      break;
    case kPictureEnd:
      if (chunk_reader_next_start_code(r) != kParseComplete)
        return false;
      // Reached once per picture, after the wait above is over; the new count decides whether the
      // next picture is passed over.
      t->slices_in_picture = 0;
      ++t->pictures;
      t->picture = kPictureStart;
      return true;
    }
  }
}

void begin_frame(DuvTranscoder* t) {
  const MpegVideoState& v = t->mpeg.video;
  duv_writer_put_bits(&t->writer, frame_flags(v), 8);
  t->first_macroblock_of_frame = true;
  // The frame byte carries no matrices, so levels made for others are converted to the default
  // ones, unless the caller asked to keep them.
  t->requantise = !t->keep_levels && !intra_matrices_are_default(t->matrices, v.chroma_format);
  if (t->requantise)
    intra_requantiser_set(&t->requantiser, t->matrices, v.chroma_format, v.alternate_scan != 0,
                          v.mpeg1 != 0);
  // Position 0 belongs to the DC value, so each block's coefficients start at 1.
  t->coefficient_position = 1;
  t->dropped_run = 0;
}
