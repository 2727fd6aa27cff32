// Reading what detection accepts until its end: every listed stream, in
// pieces of a size the input chooses; RAW inputs also with the layouts a
// user could type in. The stream must end within the calls its data length
// allows.
#include <vector>

#include "fuzz/wavory_fuzz_input.h"
#include "player/formats/input_reader.h"
#include "player/formats/stream_layout.h"

namespace {

void read_to_end(AudioSession& session, std::size_t piece) {
  if (!input_open(session))
    return;
  // ADPCM decodes to 3.5 times its size; the last chunk may be zero-filled.
  const std::uint64_t bound = (4 * session.input.data_length + 8 * 0x100000) / piece + 4;
  std::vector<std::uint8_t> buffer(piece);
  std::uint64_t calls = 0;
  while (!input_at_end(session) && !input_failed(session)) {
    if (input_read(session, buffer.data(), piece) > piece || ++calls > bound)
      std::abort();
  }
  input_close(session);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AudioSession session;
  if (!fuzz_detect(session, data, size))
    return 0;
  const std::size_t piece = 1 + (data[0] >> 5) * 997;
  const std::size_t streams = std::max<std::size_t>(1, session.streams.entries.size());
  for (std::size_t i = 0; i < std::min<std::size_t>(streams, 4); ++i) {
    if (!session.streams.entries.empty())
      select_stream(session, i);
    read_to_end(session, piece);
  }
  const bool raw =
      session.input.format == FormatKind::RawPcm || session.input.format == FormatKind::RawAdpcm;
  if (!raw || size < 4)
    return 0;
  // The layout a user could set: format, channels, interleave, offset.
  session.input.format = (data[1] & 1) != 0 ? FormatKind::RawAdpcm : FormatKind::RawPcm;
  session.input.channels = static_cast<std::uint16_t>(1 + ((data[1] >> 1) & 1));
  session.input.interleave = static_cast<std::uint32_t>(data[2]) * 16;
  session.input.header_skip = data[3];
  if (stream_layout_valid(session.input) && apply_header_skip(session))
    read_to_end(session, piece);
  return 0;
}
