// Moving the open input to another place in its stream: the reader's
// position and remaining length set as if the chunks before had been read.
#include <algorithm>

#include "player/formats/input_reader.h"
#include "player/formats/player_hooks.h"
#include "player/formats/stream_layout.h"
#include "player/formats/zms_packets.h"

namespace {

// Walks the packets of a ZMS stream from its first payload on until skip
// payload bytes lie behind.
bool skip_zms_payload(AudioSession& session, std::uint64_t skip) {
  FileParams& input = session.input;
  input.payload_position = input.first_payload_position;
  input.payload_remaining = input.first_payload_remaining;
  while (skip > 0) {
    if (input.payload_remaining == 0) {
      const ZmsSeek seek =
          next_zms_packet(session.reader.file, input.payload_position, input.sub_stream_id,
                          input.payload_position, input.payload_remaining);
      if (seek == ZmsSeek::Error)
        return false;
      if (seek == ZmsSeek::None)
        return true;
      continue;
    }
    const std::uint64_t take = std::min(skip, input.payload_remaining);
    input.payload_position += take;
    input.payload_remaining -= take;
    skip -= take;
  }
  return true;
}

} // namespace

bool input_seek(AudioSession& session, std::uint64_t frame, std::uint64_t& landed) {
  FileParams& input = session.input;
  InputReader& reader = session.reader;
  const std::uint64_t frame_bytes = 2u * std::max<std::uint16_t>(input.channels, 1);
  const std::uint64_t unit_bytes = reader.chunked ? chunk_file_bytes(input) : frame_bytes;
  const std::uint64_t unit_frames = reader.chunked ? chunk_pcm_bytes(input) / frame_bytes : 1;
  std::uint64_t units = frame / unit_frames;
  if (units * unit_bytes >= input.data_length)
    units = input.data_length / unit_bytes -
            (input.data_length % unit_bytes == 0 && input.data_length > 0 ? 1 : 0);
  const std::uint64_t offset = units * unit_bytes;
  const bool zms = input.format == FormatKind::ZmsPcm || input.format == FormatKind::ZmsAdpcm;
  if (zms && !skip_zms_payload(session, offset)) {
    report_system_error("Unable to read input file.");
    reader.failed = true;
    return false;
  }
  input.read_position = input.data_offset + offset;
  input.remaining_length = input.data_length - offset;
  input_restart(session);
  landed = units * unit_frames;
  return true;
}
