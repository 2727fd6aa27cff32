// Hand-built program streams for the tests: packs, PES packets and the end
// code, laid out with the engine's own header builders.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ps_syntax.h"

namespace ps_test {

using Bytes = std::vector<std::uint8_t>;

// Payload bytes that tell packets apart: seed, seed + 1, ...
inline Bytes payload(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<std::uint8_t>(seed + i);
  return out;
}

class StreamBuilder {
public:
  StreamBuilder& pack(std::uint32_t mux_rate = 10080, bool system_header = false) {
    PackHeader h{};
    h.program_mux_rate = mux_rate;
    if (system_header) {
      h.system_header_length = 1;
      h.system_header.header_length = 9;
      h.system_header.entries[0] = {0xE0, 1, 232};
    }
    std::uint8_t buffer[256];
    std::size_t length = 0;
    build_pack_header(&h, buffer, sizeof buffer, &length);
    raw(Bytes(buffer, buffer + length));
    return *this;
  }
  // A PES packet with a PTS, or for the ids without header extension the
  // 6-byte start followed by the payload.
  StreamBuilder& pes(std::uint32_t stream_id, const Bytes& data, std::uint32_t sub_stream_id = 0) {
    PesHeader h{};
    h.stream_id = stream_id;
    h.sub_stream_id = sub_stream_id;
    bool plain = stream_has_no_header_extension(stream_id);
    if (!plain) {
      h.pts_dts_flags = 2;
      h.pts_low = 3600;
      h.pes_header_data_length = 5;
    }
    std::size_t header = plain ? 6 : 14 + (stream_id == STREAM_PRIVATE_1 ? 4 : 0);
    h.pes_packet_length = static_cast<std::uint32_t>(header - 6 + data.size());
    Bytes buffer(header + data.size());
    std::size_t length = 0;
    build_pes_header(&h, buffer.data(), buffer.size(), &length);
    std::copy(data.begin(), data.end(), buffer.begin() + static_cast<std::ptrdiff_t>(header));
    return raw(buffer);
  }
  StreamBuilder& end() { return raw({0x00, 0x00, 0x01, 0xB9}); }
  StreamBuilder& raw(const Bytes& data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

private:
  Bytes bytes_;
};

} // namespace ps_test
