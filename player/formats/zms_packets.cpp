/*
 * Steps through a program stream by reading only the few header bytes that tell each unit's kind
 * and where the next one starts. read_zms_unit classifies one unit and hands private stream 1
 * packets to read_private_header, which finds the sub-stream id and payload. next_zms_packet
 * repeats this until an id matches. The functions keep no state between calls, so the caller
 * carries the position, which must be the start of a unit.
 */
#include "player/formats/zms_packets.h"

#include "player/formats/byte_order.h"

namespace {

constexpr std::uint8_t kEndCode = 0xB9;
constexpr std::uint8_t kPackCode = 0xBA;
constexpr std::uint8_t kSystemCode = 0xBB;
constexpr std::uint8_t kPrivateStream1 = 0xBD;
constexpr std::uint64_t kPackHeaderBytes = 14;
// A private stream 1 packet after its 6-byte start: 2 flag bytes, the data
// length N, N header bytes, the 4-byte sub-stream id.
constexpr std::uint64_t kPrivateOverhead = 7;

// For PCM and ADPCM the low 16 bits may hold any stream number, so 0xFFA00003 counts; of the data
// kind only number 1 does.
bool is_audio(std::uint32_t id) {
  const std::uint32_t kind = id & 0xFFFF0000;
  return kind == SUBSTREAM_PCM || kind == SUBSTREAM_ADPCM || id == SUBSTREAM_DATA + 1;
}

// Fills the sub-stream fields of a private stream 1 packet of length L at p.
// A packet too short to hold them is no audio packet.
bool read_private_header(FileReader& file, std::uint64_t p, std::uint32_t length, ZmsUnit& unit) {
  // Returning with audio still false leaves an ordinary packet that walkers skip by its next.
  if (length < kPrivateOverhead)
    return true;
  std::uint8_t flags[3];
  std::int64_t got = file.read_at(p + 6, flags, sizeof flags);
  if (got < 0)
    return false;
  if (got < 3) {
    // Replaces the Packet kind set by the caller, so a header cut off by the end of the file stops
    // the walk.
    unit.kind = ZmsUnit::End;
    return true;
  }
  const std::uint32_t n = flags[2];
  if (length < n + kPrivateOverhead)
    return true;
  std::uint8_t id[4];
  got = file.read_at(p + 9 + n, id, sizeof id);
  if (got < 0)
    return false;
  if (got < 4) {
    unit.kind = ZmsUnit::End;
    return true;
  }
  unit.sub_stream_id = get_be32(id);
  unit.audio = is_audio(unit.sub_stream_id);
  // With length 100 and n 5, the id is at p + 14 and the payload at p + 18 with 88 bytes, ending
  // at p + 106 where the next unit starts.
  unit.payload_position = p + 13 + n;
  unit.payload_length = length - (n + kPrivateOverhead);
  return true;
}

} // namespace

bool read_zms_unit(FileReader& file, std::uint64_t position, ZmsUnit& unit) {
  // The fresh unit has kind End and next 0, so early returns below report End, and next must not
  // be followed then.
  unit = ZmsUnit{};
  std::uint8_t head[6];
  const std::int64_t got = file.read_at(position, head, sizeof head);
  if (got < 0)
    return false;
  if (got < 4)
    return true; // End
  if (head[0] != 0 || head[1] != 0 || head[2] != 1) {
    unit.kind = ZmsUnit::Invalid;
    return true;
  }
  if (head[3] == kEndCode || got < 6)
    return true;
  const std::uint32_t length = get_be16(head + 4);
  if (head[3] == kPackCode) {
    std::uint8_t stuffing = 0;
    const std::int64_t read = file.read_at(position + kPackHeaderBytes - 1, &stuffing, 1);
    if (read < 0)
      return false;
    if (read == 1) {
      unit.kind = ZmsUnit::Pack;
      // The low three bits of the header's last byte count the stuffing bytes: 0xFB means 3, so
      // the next unit is 17 bytes on.
      unit.next = position + kPackHeaderBytes + (stuffing & 0x07);
    }
    return true;
  }
  unit.kind = head[3] == kSystemCode ? ZmsUnit::SystemHeader : ZmsUnit::Packet;
  unit.next = position + 6 + length;
  if (head[3] == kPrivateStream1)
    return read_private_header(file, position, length, unit);
  return true;
}

ZmsSeek next_zms_packet(FileReader& file, std::uint64_t position, std::uint32_t sub_stream_id,
                        std::uint64_t& payload_position, std::uint64_t& payload_length) {
  for (;;) {
    ZmsUnit unit;
    if (!read_zms_unit(file, position, unit))
      return ZmsSeek::Error;
    if (unit.kind == ZmsUnit::End || unit.kind == ZmsUnit::Invalid)
      return ZmsSeek::None;
    // The unit at position itself can match, so to move on a caller must pass a position after the
    // packet it already has. The payload outputs are written only when a packet is found.
    if (unit.audio && unit.sub_stream_id == sub_stream_id) {
      payload_position = unit.payload_position;
      payload_length = unit.payload_length;
      return ZmsSeek::Found;
    }
    position = unit.next;
  }
}
