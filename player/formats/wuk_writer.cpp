// WUK output: the console's ADS file, a 40-byte header ("KWhd" chunk of 24
// bytes with the layout and no loop, "KWbd" with the body size) and the body
// of PCM or ADPCM interleave units.
#include <cstring>

#include "player/formats/byte_order.h"
#include "player/formats/output_headers.h"

namespace {

constexpr std::size_t kWukHeaderBytes = 40;
constexpr std::uint32_t kNoLoop = 0xFFFFFFFF;

std::vector<std::uint8_t> build_wuk(const AudioSession& session) {
  const FileParams& out = session.output;
  std::vector<std::uint8_t> h(kWukHeaderBytes, 0);
  std::memcpy(&h[0], "KWhd", 4);
  put_le32(&h[4], 24);
  put_le32(&h[8], out.format == FormatKind::WukAdpcm ? 16 : 1);
  put_le32(&h[12], out.sample_rate);
  put_le32(&h[16], out.channels);
  put_le32(&h[20], out.channels == 2 ? out.interleave : 0);
  put_le32(&h[24], kNoLoop);
  put_le32(&h[28], kNoLoop);
  std::memcpy(&h[32], "KWbd", 4);
  return h;
}

bool finish_wuk(AudioSession& session) {
  std::uint8_t size[4];
  put_le32(size, static_cast<std::uint32_t>(session.output.data_length));
  return session.writer.file.write_at(36, size, 4);
}

} // namespace

const OutputHeader kWukHeader = {build_wuk, finish_wuk};
