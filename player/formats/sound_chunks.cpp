/*
 * Serves readers of chunked sound files in two stages. While a header is parsed, find_sound_chunks
 * locates the format and data chunks, sound_sample_coding turns a bit depth into a storage width,
 * and set_sound_layout and set_sound_data fill the FileParams. decode_sound_samples then uses such
 * a coding to turn stored bytes into 16-bit samples. A width of 0 bytes marks samples that are not
 * read, and set_sound_layout refuses it.
 */
#include "player/formats/sound_chunks.h"

#include <bit>
#include <cstring>
#include <string>

#include "player/formats/byte_order.h"
#include "player/formats/player_hooks.h"
#include "player/formats/stream_layout.h"

namespace {

constexpr std::uint64_t kFormHeaderBytes = 12;
constexpr std::uint64_t kChunkHeaderBytes = 8;

void refuse(FormatKind format, const std::string& why) {
  const std::string text = std::string("Invalid ") + format_family(format) + " format.\n\n" + why;
  show_error_box(text.c_str());
}

// A sample as a 32-bit value: integers left-justified, floats scaled by 2^31
// and rounded to nearest (halves away from zero), clipped; not a number is 0.
std::int32_t sample_32(const SampleCoding& coding, const std::uint8_t* at) {
  // Gathers the bytes most significant first, whatever their stored order, so the shifts and bit
  // casts below do not depend on the machine's byte order.
  std::uint64_t raw = 0;
  for (std::size_t i = 0; i < coding.bytes; ++i)
    raw = raw << 8 | at[coding.big_endian ? i : coding.bytes - 1 - i];
  if (!coding.float_samples) {
    // Puts the sample's top bit at bit 31, where it acts as the sign: 16-bit 0x1234 becomes
    // 0x12340000. Unsigned samples then need only that bit flipped, so the 8-bit midpoint 0x80
    // becomes 0.
    auto value = static_cast<std::uint32_t>(raw << (32 - 8 * coding.bytes));
    if (coding.unsigned_samples)
      value ^= 0x80000000u;
    return static_cast<std::int32_t>(value);
  }
  const double value = coding.bytes == 8
                           ? std::bit_cast<double>(raw)
                           : double{std::bit_cast<float>(static_cast<std::uint32_t>(raw))};
  const double scaled = value * 2147483648.0;
  if (scaled != scaled)
    return 0;
  // The limits are tested before the cast, which is undefined for values out of range: 1.0 scales
  // to 2147483648 and gives INT32_MAX.
  if (scaled < 0)
    return scaled <= INT32_MIN - 0.5 ? INT32_MIN : static_cast<std::int32_t>(scaled - 0.5);
  return scaled >= INT32_MAX + 0.5 ? INT32_MAX : static_cast<std::int32_t>(scaled + 0.5);
}

} // namespace

bool find_sound_chunks(FileReader& file, bool big_endian_sizes, const char* format_id,
                       const char* data_id, ChunkPlace& format, ChunkPlace& data) {
  format = {};
  data = {};
  std::uint64_t at = kFormHeaderBytes;
  while (!format.found || !data.found) {
    std::uint8_t header[kChunkHeaderBytes];
    const std::int64_t got = file.read_at(at, header, sizeof header);
    if (got < 0)
      return false;
    // A cut header is the normal end of the walk, not an error, so callers must still check found
    // on both places.
    if (got < static_cast<std::int64_t>(sizeof header))
      return true;
    const std::uint32_t size = big_endian_sizes ? get_be32(header + 4) : get_le32(header + 4);
    ChunkPlace* place = std::memcmp(header, format_id, 4) == 0 ? &format
                        : std::memcmp(header, data_id, 4) == 0 ? &data
                                                               : nullptr;
    // The first chunk with an id wins; later duplicates are passed over.
    if (place != nullptr && !place->found)
      *place = ChunkPlace{true, at + kChunkHeaderBytes, size};
    // The sum is 64-bit, so a size of 0xFFFFFFFF does not wrap back to an earlier chunk, and the 8
    // header bytes move the walk on even past an empty chunk. A size of 5 advances by 14.
    at += kChunkHeaderBytes + size + (size & 1);
  }
  return true;
}

std::int64_t read_chunk_body(FileReader& file, const ChunkPlace& chunk,
                             std::span<std::uint8_t> body) {
  const std::size_t wanted = std::min<std::size_t>(chunk.size, body.size());
  return file.read_at(chunk.body, body.data(), wanted);
}

SampleCoding sound_sample_coding(std::uint32_t bits, bool float_samples, bool big_endian) {
  SampleCoding coding;
  coding.float_samples = float_samples;
  coding.big_endian = big_endian;
  // Integer depths take the next whole byte: 12 bits are stored in 2 bytes, 20 bits in 3.
  if (float_samples)
    coding.bytes = bits == 32 || bits == 64 ? static_cast<std::uint8_t>(bits / 8) : 0;
  else
    coding.bytes = bits >= 1 && bits <= 32 ? static_cast<std::uint8_t>((bits + 7) / 8) : 0;
  return coding;
}

bool set_sound_layout(FileParams& params, FormatKind format, std::uint32_t sample_rate,
                      std::uint32_t channels, std::uint32_t bits, const SampleCoding& coding) {
  params.format = format;
  params.sample_rate = sample_rate;
  // The check below tests the uncut count, because 65537 would become 1 here. params has already
  // been overwritten when the layout is refused.
  params.channels = static_cast<std::uint16_t>(channels);
  params.bits = 16;
  // Stands for frame-interleaved samples, which stream_layout_valid accepts for stereo PCM.
  params.interleave = 0;
  params.coding = coding;
  if (channels != 1 && channels != 2) {
    refuse(format, "The file has " + std::to_string(channels) +
                       " channels: this utility only accepts mono and stereo audio files.");
    return false;
  }
  if (coding.bytes == 0) {
    refuse(format, "The file has " + std::to_string(bits) + "-bit " +
                       (coding.float_samples ? "float" : "integer") +
                       " samples: this utility only accepts 8 to 32-bit integer and 32 or "
                       "64-bit float audio files.");
    return false;
  }
  if (!stream_layout_valid(params)) {
    show_error_box((std::string("Invalid ") + format_family(format) + " format.").c_str());
    return false;
  }
  return true;
}

void set_sound_data(FileParams& params, std::uint64_t start, std::uint64_t declared, bool to_end) {
  // Testing first keeps the unsigned subtraction from wrapping when start lies past the end. In a
  // 1000-byte file with data at 44, a declared 2000 is cut to 956.
  const std::uint64_t held = params.file_size > start ? params.file_size - start : 0;
  params.data_offset = start;
  params.data_length = to_end || declared > held ? held : declared;
}

void decode_sound_samples(const SampleCoding& coding, const std::uint8_t* in, std::int16_t* out,
                          std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t value = sample_32(coding, in + i * coding.bytes);
    // Adding half a step before the shift rounds halves upward: 0x18000 (1.5) gives 2 and -0x18000
    // gives -1. From 0x7FFF8000 on the result would be 32768, so those values are clipped instead.
    out[i] = value > INT32_MAX - 0x8000
                 ? INT16_MAX
                 : static_cast<std::int16_t>((std::int64_t{value} + 0x8000) >> 16);
  }
}
