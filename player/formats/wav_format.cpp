// WAV input: a RIFF WAVE file whose "fmt " and "data" chunks stand anywhere
// among others; integer PCM of 8 to 32 bits or IEEE float, also as
// WAVE_FORMAT_EXTENSIBLE.
#include <cstring>

#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/sound_chunks.h"

namespace {

constexpr std::size_t kFmtFields = 16;     // tag, channels, rate, byte rate, align, bits
constexpr std::size_t kExtensibleFmt = 40; // with the sub-format GUID at 24
constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// The sub-format GUID after its leading format tag.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The format tag the chunk stands for (an extensible one's sub-format); 0
// for an extensible chunk that names no standard sub-format.
std::uint16_t format_tag(const std::uint8_t* fmt, std::size_t size) {
  const std::uint16_t tag = get_le16(fmt);
  if (tag != kTagExtensible)
    return tag;
  if (size < kExtensibleFmt || std::memcmp(fmt + 26, kGuidTail, sizeof kGuidTail) != 0)
    return 0;
  return get_le16(fmt + 24);
}

bool refuse_wav() {
  show_error_box("Invalid WAV format.");
  return false;
}

} // namespace

bool parse_wav_header(FileReader& file, FileParams& params) {
  ChunkPlace fmt_chunk, data_chunk;
  if (!find_sound_chunks(file, false, "fmt ", "data", fmt_chunk, data_chunk)) {
    report_system_error("Unable to read input file.");
    return false;
  }
  std::uint8_t fmt[kExtensibleFmt] = {};
  const std::int64_t got = fmt_chunk.found ? read_chunk_body(file, fmt_chunk, fmt) : 0;
  if (got < 0) {
    report_system_error("Unable to read input file.");
    return false;
  }
  if (got < static_cast<std::int64_t>(kFmtFields))
    return refuse_wav();
  const std::uint16_t tag = format_tag(fmt, static_cast<std::size_t>(got));
  if (tag != kTagPcm && tag != kTagFloat) {
    show_error_box("Invalid WAV format.\n\nThis utility only accepts uncompressed audio, and the "
                   "input file is a compressed format.");
    return false;
  }
  const std::uint16_t bits = get_le16(fmt + 14);
  SampleCoding coding = sound_sample_coding(bits, tag == kTagFloat, false);
  coding.unsigned_samples = coding.bytes == 1 && !coding.float_samples;
  if (!set_sound_layout(params, FormatKind::WavPcm, get_le32(fmt + 4), get_le16(fmt + 2), bits,
                        coding))
    return false;
  if (!data_chunk.found)
    return refuse_wav();
  set_sound_data(params, data_chunk.body, data_chunk.size, data_chunk.size == kChunkSizeToEnd);
  return true;
}
