// Program stream syntax: the pack header, the system header and the PES
// packet header, read from and written to plain byte buffers, the bit access
// they are built on, and the stream and sub-stream ids of ZMS files.
//
// Every header is a big-endian bit string; bit 0 is the most significant bit
// of the first byte. 33-bit clock values (SCR base, PTS, DTS, ESCR base) are
// held as their top bit and their low 32 bits. Rates (program_mux_rate,
// rate_bound) are bytes per second.
//
// No operation reads beyond length or writes beyond capacity: a field that
// does not fit ends it with ERR_BUFFER_FULL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/result.h"

// Start codes.
inline constexpr std::uint32_t kPackStartCode = 0x000001BA;
inline constexpr std::uint32_t kSystemHeaderStartCode = 0x000001BB;
inline constexpr std::uint32_t kProgramEndCode = 0x000001B9;
inline constexpr std::uint32_t kPacketStartCodePrefix = 0x000001;

// Stream ids.
inline constexpr std::uint32_t STREAM_VIDEO = 0xE0;     // + n, n = 0..15
inline constexpr std::uint32_t STREAM_AUDIO = 0xC0;     // + n, n = 0..31
inline constexpr std::uint32_t STREAM_PRIVATE_1 = 0xBD; // carries a sub-stream id
inline constexpr std::uint32_t STREAM_PADDING = 0xBE;
inline constexpr std::uint32_t STREAM_PRIVATE_2 = 0xBF;
inline constexpr std::uint32_t STREAM_PROGRAM_MAP = 0xBC;

// Sub-stream ids of private stream 1: the high 16 bits give the kind, the low
// 16 bits the stream number.
inline constexpr std::uint32_t SUBSTREAM_DATA = 0xFF900000;
inline constexpr std::uint32_t SUBSTREAM_PCM = 0xFFA00000;
inline constexpr std::uint32_t SUBSTREAM_ADPCM = 0xFFA10000;
inline constexpr std::uint32_t SUBSTREAM_DUV = 0xFFC00000;
inline constexpr std::uint32_t SUBSTREAM_KIND_MASK = 0xFFFF0000;

// True for 0xE0..0xEF.
bool is_video_stream_id(std::uint32_t stream_id);
// True for 0xC0..0xDF.
bool is_audio_stream_id(std::uint32_t stream_id);
// True for the ids whose packets carry no header extension after
// PES_packet_length: 0xBC, 0xBE, 0xBF, 0xF0, 0xF1, 0xF2, 0xF8, 0xFF.
bool stream_has_no_header_extension(std::uint32_t stream_id);

// Reads count (1..32) bits at *bit_position, most significant first, and
// advances *bit_position by count. The caller makes sure the bits exist.
inline std::uint32_t read_bits(const std::uint8_t* data, std::size_t* bit_position,
                               unsigned count) {
  std::size_t first = *bit_position / 8;
  std::size_t end = *bit_position + count;
  std::size_t last = (end - 1) / 8;
  std::uint64_t window = 0; // at most 5 bytes
  for (std::size_t i = first; i <= last; ++i)
    window = window << 8 | data[i];
  window >>= 7 - (end - 1) % 8;
  *bit_position = end;
  return static_cast<std::uint32_t>(window & ((std::uint64_t{1} << count) - 1));
}
// Sets the low count (1..32) bits of value at *bit_position, most significant
// first, into a zeroed buffer (it only sets bits), and advances *bit_position.
void write_bits(std::uint8_t* buffer, std::size_t* bit_position, std::uint32_t value,
                unsigned count);

inline constexpr int kMaxSystemHeaderEntries = 64;

struct SystemHeaderEntry {
  std::uint32_t stream_id;               // 8; on building, 0 ends the list
  std::uint32_t pstd_buffer_bound_scale; // 1
  std::uint32_t pstd_buffer_size_bound;  // 13
  bool operator==(const SystemHeaderEntry&) const = default;
};

struct SystemHeader {
  std::uint32_t header_length; // 16, as in the stream; not used to find the end
  std::uint32_t rate_bound;    // 22, bytes per second
  std::uint32_t audio_bound;   // 6
  std::uint32_t fixed_flag;
  std::uint32_t csps_flag;
  std::uint32_t system_audio_lock_flag;
  std::uint32_t system_video_lock_flag;
  std::uint32_t video_bound; // 5
  std::uint32_t packet_rate_restriction_flag;
  int entry_count; // entries stored (at most 64)
  SystemHeaderEntry entries[kMaxSystemHeaderEntries];
  bool operator==(const SystemHeader&) const = default;
};

struct PackHeader {
  std::uint32_t scr_base_high;        // bit 32 of system_clock_reference_base
  std::uint32_t scr_base_low;         // bits 31..0
  std::uint32_t scr_extension;        // 9
  std::uint32_t program_mux_rate;     // 22, bytes per second
  std::uint32_t pack_stuffing_length; // 3
  // Bytes of the system header after the pack header, 0 when there is none.
  // On building, nonzero asks for a system header.
  std::uint32_t system_header_length;
  SystemHeader system_header;
  bool operator==(const PackHeader&) const = default;
};

inline constexpr int kPesPrivateDataWords = 4;
inline constexpr int kMaxPesExtensionFieldLength = 127;

// Every field of a PES packet header, in stream order.
struct PesHeader {
  std::uint32_t stream_id;         // 8
  std::uint32_t sub_stream_id;     // 32, only for stream id 0xBD (after the header)
  std::uint32_t pes_packet_length; // 16
  // Header extension (not for the ids of stream_has_no_header_extension).
  std::uint32_t pes_scrambling_control; // 2
  std::uint32_t pes_priority;
  std::uint32_t data_alignment_indicator;
  std::uint32_t copyright;
  std::uint32_t original_or_copy;
  std::uint32_t pts_dts_flags; // 2: 2 PTS, 3 PTS and DTS
  std::uint32_t escr_flag;
  std::uint32_t es_rate_flag;
  std::uint32_t dsm_trick_mode_flag;
  std::uint32_t additional_copy_info_flag;
  std::uint32_t pes_crc_flag;
  std::uint32_t pes_extension_flag;
  std::uint32_t pes_header_data_length; // 8
  std::uint32_t pts_high, pts_low;
  std::uint32_t dts_high, dts_low;
  std::uint32_t escr_base_high, escr_base_low;
  std::uint32_t escr_extension;          // 9
  std::uint32_t es_rate;                 // 22
  std::uint32_t trick_mode_control;      // 3
  std::uint32_t field_id;                // 2 (fast forward/reverse, freeze frame)
  std::uint32_t intra_slice_refresh;     // 1 (fast forward/reverse)
  std::uint32_t frequency_truncation;    // 2 (fast forward/reverse)
  std::uint32_t rep_cntrl;               // 5 (slow motion/reverse)
  std::uint32_t additional_copy_info;    // 7
  std::uint32_t previous_pes_packet_crc; // 16
  // PES extension.
  std::uint32_t pes_private_data_flag;
  std::uint32_t pack_header_field_flag;
  std::uint32_t program_packet_sequence_counter_flag;
  std::uint32_t pstd_buffer_flag;
  std::uint32_t pes_extension_flag_2;
  std::uint32_t pes_private_data[kPesPrivateDataWords];
  std::uint32_t pack_field_length; // 8
  PackHeader pack_header;
  std::uint32_t program_packet_sequence_counter; // 7
  std::uint32_t mpeg1_mpeg2_identifier;          // 1
  std::uint32_t original_stuff_length;           // 6
  std::uint32_t pstd_buffer_scale;               // 1
  std::uint32_t pstd_buffer_size;                // 13
  std::uint32_t pes_extension_field_length;      // 7
  std::uint8_t pes_extension_field[kMaxPesExtensionFieldLength];
  bool operator==(const PesHeader&) const = default;
};

// Parses a pack header and, when its start code follows, the system header
// (a system header that fails leaves system_header_length 0 and the
// system_header record zero). *pack_length:
// 14 + pack_stuffing_length + system_header_length.
// ERR_PS_PACK_START (start code or '01'), ERR_PS_MARKER_BIT, ERR_BUFFER_FULL.
EngineResult parse_pack_header(const std::uint8_t* data, std::size_t length, PackHeader* header,
                               std::size_t* pack_length);
// The builders write the low bits of each record field as wide as the field.

// Builds a pack header with pack_stuffing_length bytes 0xFF and, when
// system_header_length is nonzero, the system header right after it;
// system_header_length then becomes that header's length. Zeroes the
// capacity first.
EngineResult build_pack_header(PackHeader* header, std::uint8_t* buffer, std::size_t capacity,
                               std::size_t* pack_length);

// Parses a system header with its stream entries (while the next bit is 1
// and the data lasts). *header_length: 12 + 3 x entries read; entries past
// 64 are checked and counted in the length but not stored.
// ERR_PS_SYSTEM_START, ERR_PS_MARKER_BIT, ERR_INVALID_PARAMETER (entry bits
// not '11'), ERR_BUFFER_FULL.
EngineResult parse_system_header(const std::uint8_t* data, std::size_t length, SystemHeader* header,
                                 std::size_t* header_length);
// Builds a system header with the entries up to the first stream_id 0 or 64.
// Zeroes the capacity first.
EngineResult build_system_header(const SystemHeader* header, std::uint8_t* buffer,
                                 std::size_t capacity, std::size_t* header_length);

// Parses a PES packet header. For the ids without header extension the whole
// packet (6 + PES_packet_length) counts as header and must lie within length.
// For stream id 0xBD the result includes the 4 sub-stream-id bytes, so the
// payload starts right after it.
// ERR_PS_PES_START (prefix or '10'), ERR_PS_PTS_PREFIX, ERR_PS_DTS_PREFIX,
// ERR_PS_PSTD_PREFIX, ERR_PS_MARKER_BIT, ERR_BUFFER_FULL, or an error of the
// pack header held in the PES extension.
EngineResult parse_pes_header(const std::uint8_t* data, std::size_t length, PesHeader* header,
                              std::size_t* header_length);
// Builds a PES packet header from every field of the record, stuffing with
// 0xFF up to 9 + PES_header_data_length bytes, then for 0xBD the sub-stream
// id. For the ids without header extension only the 6-byte start is written
// and the result is 6 + PES_packet_length (the rest stays zero). Zeroes the
// capacity first.
EngineResult build_pes_header(const PesHeader* header, std::uint8_t* buffer, std::size_t capacity,
                              std::size_t* header_length);
