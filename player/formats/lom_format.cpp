// LOM input: a 64-byte big-endian header, then mono ADPCM blocks. Its size
// field counts the data and 16 bytes more.
#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"
#include "player/formats/stream_layout.h"

namespace {

constexpr std::size_t kLomHeaderBytes = 64;
constexpr std::size_t kLomFieldsEnd = 20; // through the sampling rate at 16
constexpr std::uint32_t kLomSizeExtra = 16;

} // namespace

bool parse_lom_header(std::span<const std::uint8_t> head, FileParams& params) {
  params.format = FormatKind::LomAdpcm;
  params.bits = 16;
  params.channels = 1;
  if (head.size() < kLomFieldsEnd) {
    show_invalid_format(params.format);
    return false;
  }
  params.sample_rate = get_be32(head.data() + 16);
  if (!stream_layout_valid(params)) {
    show_invalid_format(params.format);
    return false;
  }
  const std::uint32_t size = get_be32(head.data() + 12);
  params.data_offset = kLomHeaderBytes;
  params.data_length = size > kLomSizeExtra ? size - kLomSizeExtra : 0;
  clamp_data_to_file(params, params.data_offset);
  return true;
}
