/*
 * Reads the headers of an MPEG-1 or MPEG-2 video stream by running tables of steps, one table per
 * header, through a small interpreter. A public parser hands its table and its own cursor to
 * run_steps, which passes the steps one by one to run_step; that pulls bits from the chunk reader
 * and stores them in the shared MpegVideoState. A step that runs out of input or records an error
 * leaves the cursor on itself, so the next call starts again there. Extensions and user data need
 * one level more: parse_extension_and_user_data is a hand-written state machine that chooses the
 * table from the extension's identifier. Tables that begin with a 32-bit read expect the reader to
 * stand on the start code, which they consume without comparing it.
 */
#include "engine/video/mpeg_video_headers.h"

#include <span>

namespace {

using Field = std::uint32_t MpegVideoState::*;
using Matrix = std::uint8_t (MpegVideoState::*)[64];

// What one step of a header does.
enum class Op : std::uint8_t {
  read,            // width bits into field (or dropped), then the check
  matrix,          // when field (a load flag) is 1: 64 bytes into matrix
  skip_unless,     // when field is 0: pass over the next `width` steps
  set,             // field = 1
  fail,            // records ERR_INVALID_VIDEO_STREAM
  extra_bytes,     // while a 1 bit is read: 8 more bits (the closing 0 is consumed)
  next_start_code, // up to the next start code prefix
  find_sequence,   // skips up to a sequence header code and consumes it
};

// Checks a read value: the result code it records, 0 when fine.
enum class Check : std::uint8_t { none, width, height, zero, intra };

// The op decides which members count. The width member is a number of bits for a read but a number
// of steps for skip_unless, and field is the target of a read but the condition of matrix and
// skip_unless.
struct Step {
  Op op;
  std::uint8_t width;
  Field field;
  Check check;
  Matrix matrix;
};

// With no field the value is consumed and dropped, which is how marker and reserved bits are
// passed over.
constexpr Step read(int width, Field field = nullptr, Check check = Check::none) {
  return {Op::read, static_cast<std::uint8_t>(width), field, check, nullptr};
}
constexpr Step matrix(Field load_flag, Matrix target) {
  return {Op::matrix, 0, load_flag, Check::none, target};
}
// The steps argument must equal the number of table entries that depend on the flag, so adding or
// removing one of them means changing it too.
constexpr Step skip_unless(Field flag, int steps) {
  return {Op::skip_unless, static_cast<std::uint8_t>(steps), flag, Check::none, nullptr};
}
constexpr Step op(Op o, Field field = nullptr) { return {o, 0, field, Check::none, nullptr}; }

using V = MpegVideoState;

// The order and widths are the bitstream syntax itself. The fields up to and including the intra
// load flag take 63 bits after the start code, so a loaded intra matrix begins one bit before a
// byte boundary and has to be read through the bit reader. A load flag of 0 leaves the matrix
// array as it was; no default matrix is filled in here.
constexpr Step kSequenceHeader[] = {
    op(Op::find_sequence),
    read(12, &V::horizontal_size_value, Check::width),
    read(12, &V::vertical_size_value, Check::height),
    read(4, &V::aspect_ratio_information),
    read(4, &V::frame_rate_code),
    read(18, &V::bit_rate_value),
    read(1), // marker_bit
    read(10, &V::vbv_buffer_size_value),
    read(1, &V::constrained_parameters_flag),
    read(1, &V::load_intra_quantiser_matrix),
    matrix(&V::load_intra_quantiser_matrix, &V::intra_quantiser_matrix),
    read(1, &V::load_non_intra_quantiser_matrix),
    matrix(&V::load_non_intra_quantiser_matrix, &V::non_intra_quantiser_matrix),
    op(Op::next_start_code),
};

// The two size extensions are the bits above the 12-bit sizes of the sequence header. Requiring 0
// keeps the sizes already checked there valid, since any other value would mean at least 4096.
constexpr Step kSequenceExtension[] = {
    read(32), // extension_start_code
    read(4, &V::sequence_extension_id),
    read(8, &V::profile_and_level_indication),
    read(1, &V::progressive_sequence),
    read(2, &V::chroma_format),
    read(2, &V::horizontal_size_extension, Check::zero),
    read(2, &V::vertical_size_extension, Check::zero),
    read(12, &V::bit_rate_extension),
    read(1), // marker_bit
    read(8, &V::vbv_buffer_size_extension),
    read(1, &V::low_delay),
    read(2, &V::frame_rate_extension_n),
    read(5, &V::frame_rate_extension_d),
    op(Op::next_start_code),
};

// Without a colour description the three colour fields are absent from the stream and keep their
// earlier values.
constexpr Step kSequenceDisplayExtension[] = {
    read(4, &V::sequence_display_id),
    read(3, &V::video_format),
    read(1, &V::colour_description),
    skip_unless(&V::colour_description, 3),
    read(8, &V::colour_primaries),
    read(8, &V::transfer_characteristics),
    read(8, &V::matrix_coefficients),
    read(14, &V::display_horizontal_size),
    read(1), // marker_bit
    read(14, &V::display_vertical_size),
    op(Op::next_start_code),
};

// The flag is set before the failure, so it still shows in the state after parsing has stopped.
// The table never completes and therefore needs no search for the next start code.
constexpr Step kSequenceScalableExtension[] = {
    read(4),
    op(Op::set, &V::sequence_scalable_seen),
    op(Op::fail),
};

// The first two matrices go into the same arrays that the sequence header fills, so a matrix
// loaded here replaces the one from the header.
constexpr Step kQuantMatrixExtension[] = {
    read(4, &V::quant_matrix_id),
    read(1, &V::quant_load_intra),
    matrix(&V::quant_load_intra, &V::intra_quantiser_matrix),
    read(1, &V::quant_load_non_intra),
    matrix(&V::quant_load_non_intra, &V::non_intra_quantiser_matrix),
    read(1, &V::quant_load_chroma_intra),
    matrix(&V::quant_load_chroma_intra, &V::chroma_intra_quantiser_matrix),
    read(1, &V::quant_load_chroma_non_intra),
    matrix(&V::quant_load_chroma_non_intra, &V::chroma_non_intra_quantiser_matrix),
    op(Op::next_start_code),
};

constexpr Step kCopyrightExtension[] = {
    read(4, &V::copyright_id),
    read(1, &V::copyright_flag),
    read(8, &V::copyright_identifier),
    read(1, &V::original_or_copy),
    read(7), // reserved
    read(1), // marker_bit
    read(20, &V::copyright_number_1),
    read(1), // marker_bit
    read(22, &V::copyright_number_2),
    read(1), // marker_bit
    read(22, &V::copyright_number_3),
    op(Op::next_start_code),
};

// The frame centre offsets are passed over by the search for the next start code.
constexpr Step kPictureDisplayExtension[] = {
    read(4),
    op(Op::next_start_code),
};

constexpr Step kPictureSpatialScalableExtension[] = {
    read(4, &V::spatial_scalable_id),
    op(Op::set, &V::picture_spatial_scalable_seen),
    read(10, &V::lower_layer_temporal_reference),
    read(1), // marker_bit
    read(15, &V::lower_layer_horizontal_offset),
    read(1), // marker_bit
    read(15, &V::lower_layer_vertical_offset),
    read(2, &V::spatial_temporal_weight_code_table_index),
    read(1, &V::lower_layer_progressive_frame),
    read(1, &V::lower_layer_deinterlaced_field_select),
    op(Op::next_start_code),
};

constexpr Step kPictureTemporalScalableExtension[] = {
    read(4, &V::temporal_scalable_id),
    read(2, &V::reference_select_code),
    read(10, &V::forward_temporal_reference),
    read(1), // marker_bit
    read(10, &V::backward_temporal_reference),
    op(Op::next_start_code),
};

constexpr Step kUserData[] = {
    read(32), // user_data_start_code; the bytes up to the next start code follow
    op(Op::next_start_code),
};

constexpr Step kGroupOfPictures[] = {
    read(32), // group_start_code
    read(25, &V::time_code),
    read(1, &V::closed_gop),
    read(1, &V::broken_link),
    op(Op::next_start_code),
};

// No motion vector fields are listed between vbv_delay and the extra bytes. The syntax has them
// there only for P and B pictures, and the intra check has already stopped on those.
constexpr Step kPictureHeader[] = {
    read(32), // picture_start_code
    read(10, &V::temporal_reference),
    read(3, &V::picture_coding_type, Check::intra),
    read(16, &V::vbv_delay),
    op(Op::extra_bytes),
    op(Op::next_start_code),
};

constexpr Step kPictureCodingExtension[] = {
    read(32), // extension_start_code
    read(4, &V::picture_coding_id),
    read(4, &V::f_code_0_0),
    read(4, &V::f_code_0_1),
    read(4, &V::f_code_1_0),
    read(4, &V::f_code_1_1),
    read(2, &V::intra_dc_precision),
    read(2, &V::picture_structure),
    read(1, &V::top_field_first),
    read(1, &V::frame_pred_frame_dct),
    read(1, &V::concealment_motion_vectors),
    read(1, &V::q_scale_type),
    read(1, &V::intra_vlc_format),
    read(1, &V::alternate_scan),
    read(1, &V::repeat_first_field),
    read(1, &V::chroma_420_type),
    read(1, &V::progressive_frame),
    read(1, &V::composite_display_flag),
    skip_unless(&V::composite_display_flag, 5),
    read(1, &V::v_axis),
    read(3, &V::field_sequence),
    read(1, &V::sub_carrier),
    read(7, &V::burst_amplitude),
    read(8, &V::sub_carrier_phase),
    op(Op::next_start_code),
};

// The extension parsers, indexed by the kind chosen from the identifier.
enum ExtensionKind : std::uint16_t {
  kSequenceDisplay,
  kSequenceScalable,
  kQuantMatrix,
  kCopyright,
  kPictureDisplay,
  kPictureSpatialScalable,
  kPictureTemporalScalable,
};
// The order must match ExtensionKind, because the kind is used directly as the index.
constexpr std::span<const Step> kExtensions[] = {
    kSequenceDisplayExtension,
    kSequenceScalableExtension,
    kQuantMatrixExtension,
    kCopyrightExtension,
    kPictureDisplayExtension,
    kPictureSpatialScalableExtension,
    kPictureTemporalScalableExtension,
};

// After a sequence extension (where 0), any identifier other than 2 leads to the table that fails.
// Elsewhere, identifiers not listed are read with the temporal scalable table.
std::uint16_t extension_kind(int where, std::uint32_t identifier) {
  if (where == 0)
    return identifier == 2 ? kSequenceDisplay : kSequenceScalable;
  switch (identifier) {
  case 3:
    return kQuantMatrix;
  case 4:
    return kCopyright;
  case 7:
    return kPictureDisplay;
  case 9:
    return kPictureSpatialScalable;
  default:
    return kPictureTemporalScalable;
  }
}

EngineResult check_value(Check check, std::uint32_t value) {
  // Zero fails the lower bound. For a width, 352 passes as 22 x 16, 360 fails with a remainder of
  // 8, and 736 is a multiple of 16 but above the limit of 720.
  const auto bad_size = [&](std::uint32_t limit) {
    return value < 16 || value > limit || value % 16 != 0;
  };
  switch (check) {
  case Check::width:
    return bad_size(kMaxWidth) ? ERR_INVALID_VIDEO_STREAM : 0;
  case Check::height:
    return bad_size(kMaxHeight) ? ERR_INVALID_VIDEO_STREAM : 0;
  case Check::zero:
    return value != 0 ? ERR_INVALID_VIDEO_STREAM : 0;
  // Coding type 1 is an I-picture. Other types get an error code of their own, which sets a stream
  // that is merely not compliant apart from an invalid one.
  case Check::intra:
    return value != 1 ? ERR_VIDEO_NOT_COMPLIANT : 0;
  case Check::none:
    break;
  }
  return 0;
}

// 64 matrix bytes, resuming at the byte counted in c.
bool read_matrix(ChunkBitReader* r, std::uint8_t* target, ParseCursor* c) {
  for (; c->counter < 64; ++c->counter) {
    std::uint32_t byte;
    if (!chunk_reader_read(r, 8, &byte))
      return false;
    target[c->counter] = static_cast<std::uint8_t>(byte);
  }
  // The cursor is cleared as a whole only at the end of a table. Left at 64, the counter would
  // make the next matrix of the same table read nothing.
  c->counter = 0;
  return true;
}

// Flag bits each followed by 8 bits while the flag is 1; c->counter is 1
// between a 1 flag and its byte.
bool read_extra_bytes(ChunkBitReader* r, ParseCursor* c) {
  for (;;) {
    std::uint32_t bits;
    if (!chunk_reader_read(r, c->counter == 0 ? 1 : 8, &bits))
      return false;
    // Only a flag ends the run, not a zero byte. For the bits 1, 00000000, 0 the counter goes 0,
    // 1, 0 and the third read returns, leaving it at 0 for the next step.
    if (c->counter == 0 && bits == 0)
      return true;
    c->counter = c->counter == 0 ? 1 : 0;
  }
}

// Skips up to the sequence header code and consumes it; c->counter is 1
// while searching for the next start code.
bool find_sequence_header(ChunkBitReader* r, ParseCursor* c) {
  for (;;) {
    if (c->counter == 1) {
      if (chunk_reader_next_start_code(r) != kParseComplete)
        return false;
      c->counter = 0;
    }
    std::uint32_t code;
    if (!chunk_reader_peek(r, 32, &code))
      return false;
    if (code == kSequenceHeaderCode) {
      chunk_reader_commit(r);
      return true;
    }
    // Stepping one byte into the rejected start code keeps the search from finding the same prefix
    // again. The counter is set before the search starts, so a suspended search resumes without
    // skipping another byte.
    chunk_reader_skip(r, 8);
    c->counter = 1;
  }
}

// One step; false when it suspends.
bool run_step(MpegHeaderReader* m, const Step& s, ParseCursor* c) {
  ChunkBitReader* r = &m->bits;
  switch (s.op) {
  case Op::read: {
    std::uint32_t value;
    if (!chunk_reader_read(r, s.width, &value))
      return false;
    if (s.field != nullptr)
      m->video.*s.field = value;
    // The value is stored before it is checked, so the state holds a rejected value too. An error
    // returns false just as missing input does; only the reader's result tells the two apart.
    if (const EngineResult error = check_value(s.check, value); error != 0) {
      chunk_reader_fail(r, error);
      return false;
    }
    return true;
  }
  case Op::matrix:
    return m->video.*s.field == 0 || read_matrix(r, m->video.*s.matrix, c);
  case Op::skip_unless:
    // run_steps adds one more after this. In the sequence display table the flag step is index 3:
    // with the flag at 0 the cursor goes to 6, then to 7, the display width.
    if (m->video.*s.field == 0)
      c->step = static_cast<std::uint16_t>(c->step + s.width);
    return true;
  case Op::set:
    m->video.*s.field = 1;
    return true;
  case Op::fail:
    chunk_reader_fail(r, ERR_INVALID_VIDEO_STREAM);
    return false;
  case Op::extra_bytes:
    return read_extra_bytes(r, c);
  case Op::next_start_code:
    return chunk_reader_next_start_code(r) == kParseComplete;
  case Op::find_sequence:
    return find_sequence_header(r, c);
  }
  return true;
}

// Runs the steps from the cursor's place; the cursor is back at 0 when done.
ParseOutcome run_steps(MpegHeaderReader* m, std::span<const Step> steps, ParseCursor* c) {
  // The step index moves on only after success, so a suspended step runs again. Steps made of
  // several reads keep their progress in the counter.
  while (c->step < steps.size()) {
    if (!run_step(m, steps[c->step], c))
      return kParseSuspended;
    ++c->step;
  }
  *c = ParseCursor{};
  return kParseComplete;
}

// Places inside parse_extension_and_user_data.
enum : std::uint16_t { kLook, kInUserData, kLookForExtension, kIdentifier, kInExtension };

} // namespace

ParseOutcome parse_sequence_header(MpegHeaderReader* m) {
  return run_steps(m, kSequenceHeader, &m->cursors.sequence_header);
}

ParseOutcome parse_sequence_extension(MpegHeaderReader* m) {
  return run_steps(m, kSequenceExtension, &m->cursors.sequence_extension);
}

ParseOutcome parse_group_of_pictures_header(MpegHeaderReader* m) {
  return run_steps(m, kGroupOfPictures, &m->cursors.group_of_pictures);
}

ParseOutcome parse_picture_header(MpegHeaderReader* m) {
  return run_steps(m, kPictureHeader, &m->cursors.picture_header);
}

ParseOutcome parse_picture_coding_extension(MpegHeaderReader* m) {
  return run_steps(m, kPictureCodingExtension, &m->cursors.picture_coding_extension);
}

// User data has its own cursor because it also runs inside parse_extension_and_user_data, whose
// cursor must stay on kInUserData during a suspension.
ParseOutcome skip_user_data(MpegHeaderReader* m) {
  return run_steps(m, kUserData, &m->cursors.user_data);
}

ParseOutcome parse_extension_and_user_data(MpegHeaderReader* m, int where) {
  ChunkBitReader* r = &m->bits;
  ParseCursor* c = &m->cursors.extension_and_user_data;
  std::uint32_t bits;
  for (;;) {
    switch (c->step) {
    case kLook:
      if (!chunk_reader_peek(r, 32, &bits))
        return kParseSuspended;
      // The start code is only peeked at: user data consumes it through its own table, and a code
      // that belongs to neither kind is left for the caller's next parser.
      if (bits == kUserDataStartCode) {
        c->step = kInUserData;
      } else if (bits == kExtensionStartCode && where != 1) {
        c->step = kLookForExtension;
      } else {
        *c = ParseCursor{};
        return kParseComplete;
      }
      break;
    case kInUserData:
      if (skip_user_data(m) != kParseComplete)
        return kParseSuspended;
      c->step = kLook;
      break;
    case kLookForExtension:
      if (!chunk_reader_peek(r, 32, &bits))
        return kParseSuspended;
      // Extensions may follow one another directly, so this state repeats until another start code
      // appears. That code goes back to kLook, since it may open user data.
      if (bits == kExtensionStartCode) {
        chunk_reader_commit(r);
        c->step = kIdentifier;
      } else {
        c->step = kLook;
      }
      break;
    case kIdentifier:
      // The identifier is not consumed, because each extension table begins by reading these 4
      // bits itself.
      if (!chunk_reader_peek(r, 4, &bits))
        return kParseSuspended;
      // The counter holds the chosen kind for as long as the extension lasts, even across
      // suspensions. The steps of the extension therefore run on a separate cursor.
      c->counter = extension_kind(where, bits);
      c->step = kInExtension;
      break;
    default:
      if (run_steps(m, kExtensions[c->counter], &m->cursors.extension) != kParseComplete)
        return kParseSuspended;
      c->step = kLookForExtension;
      break;
    }
  }
}

// Describes progressive 4:2:0 video in whole-frame pictures (structure 3) with frame prediction
// and frame DCT. Fields not set here, such as top_field_first and the f_codes, keep their values,
// and a picture coding extension parsed later overwrites the picture values.
void set_mpeg1_defaults(MpegVideoState* video) {
  video->progressive_sequence = 1;
  video->chroma_format = 1;
  video->frame_rate_extension_n = 0;
  video->frame_rate_extension_d = 0;
  video->intra_dc_precision = 0;
  video->picture_structure = 3;
  video->frame_pred_frame_dct = 1;
  video->concealment_motion_vectors = 0;
  video->q_scale_type = 0;
  video->intra_vlc_format = 0;
  video->alternate_scan = 0;
  video->repeat_first_field = 0;
  video->chroma_420_type = 1;
  video->progressive_frame = 1;
}
