// The DUV transcoder's record, shared by its units: the resumable states of
// every syntax level, the DC predictors and slice quantiser, the writer, and
// the small rules of macroblocks and DC values that every path follows.
//
// Two ways lead through the picture data. The resumable path reads every
// element through the chunk reader and can stop at any bit and go on with
// the next chunk. The fast paths (duv_macroblock_copy.h, and the coefficient
// walks of duv_coefficient_walk.h) walk whole macroblocks or blocks lying in
// the current chunk and copy their bits in one go. They give exactly the
// bits of the resumable path, and pass each piece of output to the sink at
// the same moment; where they cannot be sure of that (a macroblock cut by
// the chunk's end, stuffing, concealment vectors, a DC value that leaves its
// range), they leave the work to the resumable path.
//
// The sequence machine (duv_transcoder.cpp) runs over the headers, one
// state at a time; a state that lacks input suspends and is entered again
// with the next chunk. Its states, with the labels S0..S16, M0 and M1 that
// name them in short:
//
//   S0  kFindStart          waits for the next start code prefix
//   S1  kSequenceHeader     a sequence header; whatever comes before it is skipped
//   S2  kKindOfStream       the start code after it: an extension start code
//                           makes the stream MPEG-2 (S3), anything else MPEG-1 (M0)
//   S3  kSequenceExtension  the sequence extension
//   S4  kSequenceExtensions the extensions and user data of the sequence
//   S5  kPictureOrGroup     the start code of a group of pictures (S6) or picture (S8)
//   S6  kGroupHeader        the group of pictures header
//   S7  kGroupExtensions    the user data after it
//   S8  kPictureHeader      the picture header (anything but an I-picture fails)
//   S9  kPictureCoding      the picture coding extension
//   S10 kPictureExtensions  the extensions and user data of the picture; then the
//                           frame's flag byte is written
//   S11 kPictureData        the slices of the picture; then the frame end code
//   S12 kAfterPicture       the start code after a picture: another picture or
//                           group (S5), the sequence end code (S15), or a repeated
//                           sequence header (S13)
//   S13 kRepeatedHeader     the repeated sequence header
//   S14 kRepeatedExtension  its sequence extension
//   S15 kEndOrMore          the sequence end code (S16), else more of the sequence (S4)
//   S16 kSequenceEnd        the 32 bits of the sequence end code; the DUV sequence
//                           end code is written and the machine looks for the
//                           next sequence (S0) in the same input
//   M0  kMpeg1Defaults      sets the values an MPEG-1 stream does not carry
//   M1  kMpeg1Next          the next start code of an MPEG-1 stream, which chooses
//                           one of the states after it (the first slice of a
//                           picture writes the flag byte and starts the picture)
#pragma once

#include <bit>
#include <cstdint>

#include "engine/video/duv_bit_writer.h"
#include "engine/video/intra_quantiser.h"
#include "engine/video/mpeg_video_headers.h"
#include "engine/video/vlc_tables.h"

enum SequenceState : std::uint16_t {
  kFindStart,
  kSequenceHeader,
  kKindOfStream,
  kSequenceExtension,
  kSequenceExtensions,
  kPictureOrGroup,
  kGroupHeader,
  kGroupExtensions,
  kPictureHeader,
  kPictureCoding,
  kPictureExtensions,
  kPictureData,
  kAfterPicture,
  kRepeatedHeader,
  kRepeatedExtension,
  kEndOrMore,
  kSequenceEnd,
  kMpeg1Defaults,
  kMpeg1Next,
  // The MPEG-1 states that M1 chooses; each goes back to M1.
  kMpeg1PictureHeader,
  kMpeg1UserData,
  kMpeg1SequenceHeader,
  kMpeg1GroupHeader,
  kMpeg1PictureData,
};

// Inside the picture data: predictors reset, a slice, the code after it,
// the start code search that closes the picture; or the slices of a picture
// passed over unread.
enum PictureState : std::uint16_t { kPictureStart, kSlice, kAfterSlice, kPictureEnd, kPassOver };

// The fields of a slice header, then its macroblocks.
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

// The elements of a macroblock, in stream order.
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

// The concealment motion vectors, which are read and never written.
enum MotionState : std::uint16_t { kFieldSelect, kMotionCode, kMotionResidual, kMarker };

enum BlockState : std::uint16_t { kDcSize, kDcDifferential, kCoefficients };

struct DuvTranscoder {
  MpegHeaderReader mpeg; // bit reader, header values and header parser cursors
  SequenceState sequence;
  PictureState picture;
  SliceState slice;
  MacroblockState macroblock;
  MotionState motion;
  BlockState block;
  bool sequence_ended; // a sequence end code has been read
  bool sequence_seen;  // a sequence header has been read
  bool picture_open;   // a picture header was read and its data has not ended
  bool first_macroblock_of_frame;
  bool first_macroblock_of_slice;
  bool rebase[3]; // the component's next DC is coded against the reset value
  bool forced_quantiser;
  int macroblock_type;
  std::uint32_t slice_quantiser;
  // The address of the macroblock read last in the picture (kept after the
  // picture ends, until the next slice starts).
  std::int32_t macroblock_address;
  std::int32_t dc_predictor[3];
  int block_count;
  int block_index;
  int motion_component;
  int motion_code;
  std::uint32_t dc_size;
  std::uint32_t slices_in_picture;
  std::uint32_t pictures;
  // The intra matrices in force; when a picture's differ from the default,
  // its AC levels are requantised (requantise set) and the coefficients of
  // a block are walked one by one: the scan position of the next one, and
  // the run of those that rounded away, which joins the next one's run.
  IntraMatrices matrices;
  // Set by a reader that decodes the body with the stream's own matrices:
  // the levels then pass unchanged.
  bool keep_levels;
  // Set by a reader that passes over pictures: the slices of the pictures
  // numbered below it (from 0) are not read, and their frames are their flag
  // byte alone, for that reader skips them.
  std::uint32_t pass_over_before;
  bool requantise;
  IntraRequantiser requantiser;
  int coefficient_position;
  int dropped_run;
  DuvWriter writer;
};

// The next 32 bits, where a start code is expected; false to wait for input.
inline bool peek_start_code(ChunkBitReader* r, std::uint32_t* code) {
  return chunk_reader_peek(r, 32, code);
}

// --- rules of macroblocks and DC values -----------------------------------------

// The colour component of block i: four luminance blocks, then Cb and Cr in turn.
inline int component_of(int block_index) { return block_index < 4 ? 0 : 1 + (block_index % 2); }

inline bool dct_type_present(const MpegVideoState& v) {
  return v.picture_structure == 3 && v.frame_pred_frame_dct == 0;
}

inline int block_count_of(std::uint32_t chroma_format) {
  return chroma_format == 1 ? 6 : (chroma_format == 2 ? 8 : 12);
}

// Macroblocks in a row of the picture.
inline std::int32_t macroblock_columns(const MpegVideoState& v) {
  return static_cast<std::int32_t>((v.horizontal_size_value + 15) / 16);
}

inline DctTable coefficient_table(const MpegVideoState& v) {
  return v.intra_vlc_format != 0 ? DctTable::one : DctTable::zero;
}

// The signed DC difference coded by dct_dc_differential of size bits.
// Size 0 has field 0 and gives 0; a field below half the range is negative.
inline std::int32_t dc_difference(std::uint32_t size, std::uint32_t field) {
  const auto value = static_cast<std::int32_t>(field);
  const std::int32_t range = std::int32_t{1} << size;
  return value < (range >> 1) ? value - (range - 1) : value;
}

inline std::int32_t largest_dc(const MpegVideoState& v) {
  return (1 << (8 + v.intra_dc_precision)) - 1;
}

// Writes the DC difference e as dct_dc_size and dct_dc_differential.
inline void put_dc(DuvWriter* w, int component, std::int32_t e) {
  const std::uint32_t magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
  const int size = std::bit_width(magnitude);
  duv_writer_put_code(w, vlc_dct_dc_size_code(component, size));
  if (size != 0)
    duv_writer_put_bits(w, static_cast<std::uint32_t>(e > 0 ? e : e + (1 << size) - 1), size);
}

// Writes a block's DC again against the running predictor: the source's
// difference applies to the reset value when the slice restarted the
// component (rebase), else to the predictor; the value is clamped to its
// range and the written difference is the clamped one.
inline void transcode_dc(DuvTranscoder* t, int component, std::uint32_t size, std::uint32_t field) {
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
  put_dc(&t->writer, component, value - t->dc_predictor[component]);
  t->dc_predictor[component] = value;
}
