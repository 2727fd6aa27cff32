// AIFF input: a FORM AIFF or AIFC file whose "COMM" and "SSND" chunks stand
// anywhere among others; signed big-endian samples, or as the AIFF-C
// compression type says ('NONE', 'twos', 'sowt', 'fl32', 'fl64').
#include <cmath>
#include <cstring>
#include <string>

#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/sound_chunks.h"

namespace {

constexpr std::size_t kCommFields = 18;     // channels, frames, bits, 80-bit rate
constexpr std::size_t kAifcCommFields = 22; // and the compression type
constexpr std::size_t kSsndHead = 8;        // offset, block size

// type holds four letters and the closing zero of its literal; the lookup compares the four
// letters alone.
struct Compression {
  char type[5];
  bool big_endian;
  bool float_samples;
};
constexpr Compression kCompressions[] = {
    {"NONE", true, false}, {"twos", true, false}, {"sowt", false, false}, {"fl32", true, true},
    {"FL32", true, true},  {"fl64", true, true},  {"FL64", true, true},
};

// The 80-bit extended rate (sign, 15-bit exponent, 64-bit mantissa),
// truncated to whole Hz; 0 for anything outside 1 to 2^32 - 1.
std::uint32_t extended_rate(const std::uint8_t* bytes) {
  // The mantissa's top bit is worth 2^(exponent - 16383), so its high half is scaled down by 31
  // more and its low half by 63. For 44100 Hz the exponent is 16398 and the high half 0xAC440000:
  // scaled by 2^-16 it gives 0xAC44, which is 44100.
  const int exponent = get_be16(bytes) & 0x7FFF;
  const double value = std::ldexp(get_be32(bytes + 2), exponent - 16383 - 31) +
                       std::ldexp(get_be32(bytes + 6), exponent - 16383 - 63);
  // Tested before the cast, since converting a double beyond the 32-bit range is undefined; a huge
  // exponent that overflows to infinity is caught here too.
  if ((bytes[0] & 0x80) != 0 || !(value >= 1.0 && value < 4294967296.0))
    return 0;
  return static_cast<std::uint32_t>(value);
}

bool refuse_aiff(const char* why = nullptr) {
  show_error_box((std::string("Invalid AIFF format.") + (why != nullptr ? why : "")).c_str());
  return false;
}

bool read_failed() {
  report_system_error("Unable to read input file.");
  return false;
}

} // namespace

bool parse_aiff_header(FileReader& file, std::span<const std::uint8_t> head, FileParams& params) {
  const bool aifc = std::memcmp(head.data() + 8, "AIFC", 4) == 0;
  ChunkPlace comm_chunk, ssnd_chunk;
  if (!find_sound_chunks(file, true, "COMM", "SSND", comm_chunk, ssnd_chunk))
    return read_failed();
  std::uint8_t comm[kAifcCommFields] = {};
  // A missing chunk counts as zero bytes, so it is refused as a bad format below, while a negative
  // count is reported as a failed read.
  const std::int64_t got = comm_chunk.found ? read_chunk_body(file, comm_chunk, comm) : 0;
  if (got < 0)
    return read_failed();
  if (got < static_cast<std::int64_t>(kCommFields))
    return refuse_aiff();
  // Plain AIFF, and AIFC whose COMM body ends before the type, keep this first entry: big-endian
  // integers.
  Compression compression = kCompressions[0];
  if (aifc && got >= static_cast<std::int64_t>(kAifcCommFields)) {
    const Compression* known = nullptr;
    for (const Compression& c : kCompressions)
      if (std::memcmp(comm + kCommFields, c.type, 4) == 0)
        known = &c;
    if (known == nullptr)
      return refuse_aiff("\n\nThis utility only accepts uncompressed audio, and the input file is "
                         "a compressed format.");
    compression = *known;
  }
  const std::uint16_t bits = get_be16(comm + 6);
  const SampleCoding coding =
      sound_sample_coding(bits, compression.float_samples, compression.big_endian);
  if (!set_sound_layout(params, FormatKind::AiffPcm, extended_rate(comm + 8), get_be16(comm), bits,
                        coding))
    return false;
  std::uint8_t ssnd[kSsndHead] = {};
  if (!ssnd_chunk.found)
    return refuse_aiff();
  // ssnd starts zeroed, so when fewer than eight bytes arrive the missing ones count as zero.
  const std::int64_t head_got = file.read_at(ssnd_chunk.body, ssnd, sizeof ssnd);
  if (head_got < 0)
    return read_failed();
  const std::uint32_t offset = get_be32(ssnd);
  const std::uint64_t start = ssnd_chunk.body + kSsndHead + offset;
  // The sizes are unsigned: without the test an offset past the chunk would wrap to a huge length.
  // Size 1008 with offset 16 leaves 984 bytes; size 100 with offset 200 leaves 0.
  const std::uint64_t declared =
      ssnd_chunk.size >= kSsndHead + offset ? ssnd_chunk.size - kSsndHead - offset : 0;
  set_sound_data(params, start, declared, ssnd_chunk.size == kChunkSizeToEnd);
  return true;
}
