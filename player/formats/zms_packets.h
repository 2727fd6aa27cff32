// Walking a ZMS program stream one unit at a time: pack headers (14 bytes
// plus their stuffing), system headers, PES packets and the end code. Of a
// private stream 1 packet it takes the 32-bit sub-stream id that follows
// the header's N data bytes; the stream's own bytes follow that id.
#pragma once

#include <cstdint>

#include "player/formats/file_reader.h"

inline constexpr std::uint32_t SUBSTREAM_DATA = 0xFF900000;
inline constexpr std::uint32_t SUBSTREAM_PCM = 0xFFA00000;
inline constexpr std::uint32_t SUBSTREAM_ADPCM = 0xFFA10000;

struct ZmsUnit {
  enum Kind { End, Pack, SystemHeader, Packet, Invalid };
  Kind kind = End;
  std::uint64_t next = 0; // where the following unit starts
  // Private stream 1 packets of PCM, ADPCM or data stream 1 (which may
  // carry sound too), with their payload after the sub-stream id.
  bool audio = false;
  std::uint32_t sub_stream_id = 0;
  std::uint64_t payload_position = 0;
  std::uint64_t payload_length = 0;
};

// Reads the unit at position. The end code, and the end of the file where a
// unit should start or inside a header, give End; bytes that are no start
// code give Invalid. False with errno set on a read error.
bool read_zms_unit(FileReader& file, std::uint64_t position, ZmsUnit& unit);

enum class ZmsSeek { Found, None, Error };

// Walks from position to the next packet of the stream with sub_stream_id
// and gives its payload. None at the end of the stream or at bytes that are
// no start code; Error (errno set) when a read fails.
ZmsSeek next_zms_packet(FileReader& file, std::uint64_t position, std::uint32_t sub_stream_id,
                        std::uint64_t& payload_position, std::uint64_t& payload_length);
