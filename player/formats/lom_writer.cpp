// LOM output: a 64-byte big-endian header and mono ADPCM blocks. The size
// field holds the bytes after the header plus 16, the rule LOM readers
// apply when they take that field minus 16 as the data length.
#include <algorithm>
#include <cstring>

#include "player/formats/byte_order.h"
#include "player/formats/output_headers.h"

namespace {

constexpr std::size_t kLomHeaderBytes = 64;
constexpr std::size_t kNameBytes = 16;
constexpr std::uint32_t kSizeExtra = 16;

// The title without its last extension, at most 16 bytes, never ending
// inside a UTF-8 character.
std::string lom_name(const std::string& title) {
  const std::size_t dot = title.rfind('.');
  const std::string stem = dot == std::string::npos ? title : title.substr(0, dot);
  std::size_t size = std::min(stem.size(), kNameBytes);
  if (size < stem.size())
    while (size > 0 && (static_cast<unsigned char>(stem[size]) & 0xC0) == 0x80)
      --size; // stem[size] continues the character that starts before it
  return stem.substr(0, size);
}

std::vector<std::uint8_t> build_lom(const AudioSession& session) {
  std::vector<std::uint8_t> h(kLomHeaderBytes, 0);
  std::memcpy(&h[0], "LOMp", 4);
  put_be32(&h[4], session.settings.lom_version);
  put_be32(&h[16], session.output.sample_rate);
  const std::string name = lom_name(session.output.title);
  std::memcpy(&h[32], name.data(), name.size());
  return h;
}

bool finish_lom(AudioSession& session) {
  std::uint8_t size[4];
  put_be32(size, static_cast<std::uint32_t>(session.output.data_length + kSizeExtra));
  return session.writer.file.write_at(12, size, 4);
}

} // namespace

const OutputHeader kLomHeader = {build_lom, finish_lom};
