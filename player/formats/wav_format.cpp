// WAV input: a RIFF WAVE file whose "data" chunk follows "fmt " directly.
#include <cstring>

#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/stream_layout.h"

namespace {

constexpr std::size_t kFmtFieldsEnd = 36; // through bits per sample at 34

} // namespace

bool parse_wav_header(std::span<const std::uint8_t> head, FileParams& params) {
  if (head.size() < kFmtFieldsEnd || std::memcmp(head.data() + 12, "fmt ", 4) != 0) {
    show_error_box("Invalid WAV format.");
    return false;
  }
  if (get_le16(head.data() + 20) != 1) {
    show_error_box("Invalid WAV format.\n\nThis utility only accepts uncompressed audio, and the "
                   "input file is a compressed format.");
    return false;
  }
  params.format = FormatKind::WavPcm;
  params.channels = get_le16(head.data() + 22);
  params.sample_rate = get_le32(head.data() + 24);
  params.bits = get_le16(head.data() + 34);
  if (params.bits != 16) {
    show_error_box("Invalid WAV format.\n\nThis utility only accepts 16bit audio files.");
    return false;
  }
  const std::uint64_t data_at = 20 + std::uint64_t{get_le32(head.data() + 16)};
  if (data_at + 8 > head.size() || std::memcmp(head.data() + data_at, "data", 4) != 0 ||
      !stream_layout_valid(params)) {
    show_error_box("Invalid WAV format.");
    return false;
  }
  params.data_offset = data_at + 8;
  params.data_length = get_le32(head.data() + data_at + 4);
  clamp_data_to_file(params, params.data_offset);
  return true;
}
