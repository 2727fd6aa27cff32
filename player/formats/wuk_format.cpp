// WUK input: the console's ADS file, a "KWhd" chunk with the layout and a
// "KWbd" chunk with the sound (16-bit PCM or ADPCM in interleave units).
#include <cstring>

#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/stream_layout.h"

namespace {

constexpr std::size_t kWukFieldsEnd = 24; // through the interleave at 20
constexpr std::uint16_t kWukPcm = 1;
constexpr std::uint16_t kWukAdpcm = 16;

} // namespace

bool parse_wuk_header(std::span<const std::uint8_t> head, FileParams& params) {
  const std::uint16_t type = head.size() >= kWukFieldsEnd ? get_le16(head.data() + 8) : 0;
  if (type != kWukPcm && type != kWukAdpcm) {
    show_error_box("Invalid WUK format.\n\nType ID unknown! Maybe a new format type?");
    return false;
  }
  params.format = type == kWukPcm ? FormatKind::WukPcm : FormatKind::WukAdpcm;
  params.sample_rate = get_le32(head.data() + 12);
  params.channels = get_le16(head.data() + 16);
  params.interleave = get_le32(head.data() + 20);
  params.bits = 16;
  const std::uint64_t body_at = 8 + std::uint64_t{get_le32(head.data() + 4)};
  if (body_at + 8 > head.size() || std::memcmp(head.data() + body_at, "KWbd", 4) != 0 ||
      !stream_layout_valid(params)) {
    show_error_box("Invalid WUK format.");
    return false;
  }
  params.data_offset = body_at + 8;
  params.data_length = get_le32(head.data() + body_at + 4);
  return true;
}
