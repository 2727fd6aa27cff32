// Resumable parsers of the MPEG-1 / MPEG-2 video headers down to the picture
// level: sequence header and extension, the other extensions, user data,
// group of pictures header, picture header and picture coding extension.
//
// Every parser returns kParseComplete when its element group was read in
// full, or kParseSuspended when input ran out (the reader has carried the
// rest over) or an error was recorded in the reader's result. Re-entering a
// suspended parser with the next chunk repeats exactly the read that failed:
// each parser keeps its place in a cursor, which is back at 0 when the
// parser is not inside its element group.
#pragma once

#include <cstdint>

#include "engine/video/chunk_bit_reader.h"

// Start codes (the 32 bits 00 00 01 xx).
inline constexpr std::uint32_t kPictureStartCode = 0x00000100;
inline constexpr std::uint32_t kSliceStartCodeFirst = 0x00000101;
inline constexpr std::uint32_t kSliceStartCodeLast = 0x000001AF;
inline constexpr std::uint32_t kUserDataStartCode = 0x000001B2;
inline constexpr std::uint32_t kSequenceHeaderCode = 0x000001B3;
inline constexpr std::uint32_t kExtensionStartCode = 0x000001B5;
inline constexpr std::uint32_t kSequenceEndCode = 0x000001B7;
inline constexpr std::uint32_t kGroupStartCode = 0x000001B8;

// Size limits of accepted streams.
inline constexpr std::uint32_t kMaxWidth = 720;
inline constexpr std::uint32_t kMaxHeight = 576;

// The header values as read (every field holds the element's value).
struct MpegVideoState {
  // sequence header
  std::uint32_t horizontal_size_value, vertical_size_value, aspect_ratio_information,
      frame_rate_code, bit_rate_value, vbv_buffer_size_value, constrained_parameters_flag,
      load_intra_quantiser_matrix, load_non_intra_quantiser_matrix;
  std::uint8_t intra_quantiser_matrix[64], non_intra_quantiser_matrix[64];
  // sequence extension
  std::uint32_t sequence_extension_id, profile_and_level_indication, progressive_sequence,
      chroma_format, horizontal_size_extension, vertical_size_extension, bit_rate_extension,
      vbv_buffer_size_extension, low_delay, frame_rate_extension_n, frame_rate_extension_d;
  // sequence display extension
  std::uint32_t sequence_display_id, video_format, colour_description, colour_primaries,
      transfer_characteristics, matrix_coefficients, display_horizontal_size, display_vertical_size;
  // scalability
  std::uint32_t sequence_scalable_seen, picture_spatial_scalable_seen, spatial_scalable_id,
      lower_layer_temporal_reference, lower_layer_horizontal_offset, lower_layer_vertical_offset,
      spatial_temporal_weight_code_table_index, lower_layer_progressive_frame,
      lower_layer_deinterlaced_field_select, temporal_scalable_id, reference_select_code,
      forward_temporal_reference, backward_temporal_reference;
  // quant matrix extension
  std::uint32_t quant_matrix_id, quant_load_intra, quant_load_non_intra, quant_load_chroma_intra,
      quant_load_chroma_non_intra;
  std::uint8_t chroma_intra_quantiser_matrix[64], chroma_non_intra_quantiser_matrix[64];
  // copyright extension
  std::uint32_t copyright_id, copyright_flag, copyright_identifier, original_or_copy,
      copyright_number_1, copyright_number_2, copyright_number_3;
  // group of pictures header
  std::uint32_t time_code, closed_gop, broken_link;
  // picture header
  std::uint32_t temporal_reference, picture_coding_type, vbv_delay;
  // picture coding extension
  std::uint32_t picture_coding_id, f_code_0_0, f_code_0_1, f_code_1_0, f_code_1_1,
      intra_dc_precision, picture_structure, top_field_first, frame_pred_frame_dct,
      concealment_motion_vectors, q_scale_type, intra_vlc_format, alternate_scan,
      repeat_first_field, chroma_420_type, progressive_frame, composite_display_flag, v_axis,
      field_sequence, sub_carrier, burst_amplitude, sub_carrier_phase;
  // stream kind
  std::uint32_t mpeg1;
};

// Place of a parser inside its element group: step index and a counter
// (bytes of a matrix, or the sub-step of a step).
struct ParseCursor {
  std::uint16_t step;
  std::uint16_t counter;
};

// The cursors of every header parser.
struct MpegParseCursors {
  ParseCursor sequence_header, sequence_extension, extension_and_user_data, extension,
      group_of_pictures, picture_header, picture_coding_extension, user_data;
};

// What the parsers work on.
struct MpegHeaderReader {
  ChunkBitReader bits;
  MpegVideoState video;
  MpegParseCursors cursors;
};

// Searches for the next sequence header (skipping anything before it) and
// reads it with its matrices. Sizes outside 16..720 x 16..576 or not
// multiples of 16 record ERR_INVALID_VIDEO_STREAM.
ParseOutcome parse_sequence_header(MpegHeaderReader* m);
// The sequence extension; a nonzero size extension records ERR_INVALID_VIDEO_STREAM.
ParseOutcome parse_sequence_extension(MpegHeaderReader* m);
// Extensions and user data after the sequence extension (where = 0), a
// group of pictures header (1: an extension start code ends it unread) or
// the picture coding extension (2). A sequence scalable extension records
// ERR_INVALID_VIDEO_STREAM.
ParseOutcome parse_extension_and_user_data(MpegHeaderReader* m, int where);
ParseOutcome parse_group_of_pictures_header(MpegHeaderReader* m);
// The picture header; any picture but an I-picture records ERR_VIDEO_NOT_COMPLIANT.
ParseOutcome parse_picture_header(MpegHeaderReader* m);
ParseOutcome parse_picture_coding_extension(MpegHeaderReader* m);
// One user data block up to the next start code.
ParseOutcome skip_user_data(MpegHeaderReader* m);
// The MPEG-2 picture values an MPEG-1 stream does not carry.
void set_mpeg1_defaults(MpegVideoState* video);
