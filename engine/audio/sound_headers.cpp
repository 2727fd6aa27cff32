// The WAV and AIFF header readers: the chunks of the form are walked in
// whatever order they stand, the format chunk ("fmt " or "COMM") and the
// sample data chunk ("data" or "SSND") are taken wherever they are, every
// other chunk is skipped with its pad byte.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "engine/audio/pcm_input.h"
#include "engine/byte_order.h"
#include "engine/failure_note.h"

namespace {

enum class ByteOrder { little, big };

constexpr std::size_t kFormHeaderBytes = 12; // "RIFF"/"FORM", size, form type
constexpr std::size_t kChunkHeaderBytes = 8; // identifier, size
constexpr std::size_t kWaveFormatBytes = 16; // the fields every "fmt " chunk has
constexpr std::size_t kExtensibleBytes = 40; // WAVE_FORMAT_EXTENSIBLE with its sub-format
constexpr std::size_t kAiffCommBytes = 18;
constexpr std::size_t kAifcCommBytes = 22; // with the compression type
constexpr std::size_t kSsndHeadBytes = 8;  // offset, block size
// A chunk size that stands for "up to the end of the file" (a file written to a pipe).
constexpr std::uint32_t kSizeToEnd = 0xFFFFFFFF;

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// The sub-format GUID of WAVE_FORMAT_EXTENSIBLE after its leading format tag.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct ChunkHeader {
  char id[4];
  std::uint32_t size;
};

// Reads one chunk header; *got is the number of bytes that came.
EngineResult read_chunk_header(EngineFile* file, ByteOrder order, ChunkHeader* chunk,
                               std::size_t* got) {
  std::uint8_t bytes[kChunkHeaderBytes] = {};
  EngineResult r = file_read_full(file, bytes, sizeof bytes, got);
  std::memcpy(chunk->id, bytes, 4);
  chunk->size = order == ByteOrder::little ? load_le32(bytes + 4) : load_be32(bytes + 4);
  return r;
}

// Checks the 12-byte form header: form identifier at 0, one of the form
// types at 8 (copied to type).
EngineResult read_form_header(EngineFile* file, const char* form,
                              std::span<const char* const> types, EngineResult refusal,
                              char type[4]) {
  std::uint8_t bytes[kFormHeaderBytes] = {};
  std::size_t got = 0;
  EngineResult r = file_read_full(file, bytes, sizeof bytes, &got);
  if (r < 0)
    return r;
  if (got < sizeof bytes || std::memcmp(bytes, form, 4) != 0)
    return refusal;
  std::memcpy(type, bytes + 8, 4);
  for (const char* known : types)
    if (std::memcmp(type, known, 4) == 0)
      return 0;
  return refusal;
}

// What a walk over the chunks of a form found.
struct FormChunks {
  bool format_found;
  std::uint32_t format_size; // the format chunk's declared size
  std::size_t format_got;    // bytes of its body read into the caller's buffer
  bool data_found;
  std::uint64_t data_start; // file offset of the data chunk's body
  std::uint32_t data_size;  // its declared size
};

// Walks the chunks that follow the form header until the format chunk and
// the data chunk have both been seen or the chunks end. The format chunk's
// body is read into format (as much as it holds); every chunk is skipped
// with its pad byte when its size is odd.
EngineResult walk_chunks(EngineFile* file, ByteOrder order, const char* format_id,
                         const char* data_id, std::span<std::uint8_t> format, FormChunks* found) {
  *found = FormChunks{};
  std::uint64_t at = kFormHeaderBytes;
  while (!(found->format_found && found->data_found)) {
    EngineResult r = file_seek(file, static_cast<std::int64_t>(at), SeekOrigin::start);
    ChunkHeader chunk{};
    std::size_t got = 0;
    if (r == 0)
      r = read_chunk_header(file, order, &chunk, &got);
    if (r < 0)
      return r;
    if (got < kChunkHeaderBytes)
      return 0;
    const std::uint64_t body = at + kChunkHeaderBytes;
    if (!found->format_found && std::memcmp(chunk.id, format_id, 4) == 0) {
      const std::size_t wanted = std::min<std::size_t>(chunk.size, format.size());
      r = file_read_full(file, format.data(), wanted, &found->format_got);
      if (r < 0)
        return r;
      found->format_found = true;
      found->format_size = chunk.size;
    } else if (!found->data_found && std::memcmp(chunk.id, data_id, 4) == 0) {
      found->data_found = true;
      found->data_start = body;
      found->data_size = chunk.size;
    }
    at = body + chunk.size + (chunk.size & 1);
  }
  return 0;
}

// Sets the window to declared bytes from start, or up to the end of the file
// when the size stands for that or reaches past the end; leaves the file at start.
EngineResult open_window(AudioSource* source, std::uint64_t start, std::uint64_t declared,
                         bool to_end) {
  std::int64_t length = 0;
  EngineResult r = file_length(source->file, &length);
  if (r == 0)
    r = file_seek(source->file, static_cast<std::int64_t>(start), SeekOrigin::start);
  if (r < 0)
    return r;
  const auto in_file = static_cast<std::uint64_t>(length);
  const std::uint64_t held = in_file > start ? in_file - start : 0;
  audio_source_set_window(source, to_end ? held : std::min(declared, held), start);
  return 0;
}

// The format tag a WAV format chunk stands for: the sub-format's tag for
// WAVE_FORMAT_EXTENSIBLE (0 when its GUID is not one of the standard ones).
std::uint16_t wave_format_tag(std::span<const std::uint8_t> body) {
  const std::uint16_t tag = load_le16(body.data());
  if (tag != kTagExtensible)
    return tag;
  if (body.size() < kExtensibleBytes || std::memcmp(body.data() + 26, kGuidTail, 14) != 0)
    return 0;
  return load_le16(body.data() + 24);
}

// How the samples of an AIFF-C file are stored, by compression type.
struct AifcCoding {
  char type[5];
  int big_endian;
  int float_samples;
};
constexpr AifcCoding kAifcCodings[] = {
    {"NONE", 1, 0}, {"twos", 1, 0}, {"sowt", 0, 0}, {"fl32", 1, 1},
    {"FL32", 1, 1}, {"fl64", 1, 1}, {"FL64", 1, 1},
};

// Sets the sample storage of an AIFF-C source from its compression type;
// ERR_INVALID_AUDIO_FORMAT, with the type as cause, for a type not read.
EngineResult apply_aifc_coding(AudioSource* source, const std::uint8_t type[4]) {
  for (const AifcCoding& coding : kAifcCodings)
    if (std::memcmp(type, coding.type, 4) == 0) {
      source->big_endian_samples = coding.big_endian;
      source->float_samples = coding.float_samples;
      return 0;
    }
  const std::string name(reinterpret_cast<const char*>(type), 4);
  note_failure_cause("AIFF-C compression '" + name +
                         "' is not read: only uncompressed and float sound is",
                     ERR_INVALID_AUDIO_FORMAT);
  return ERR_INVALID_AUDIO_FORMAT;
}

} // namespace

EngineResult wave_read_header(AudioSource* source, PcmFormatRecord* record) {
  static const char* const kTypes[] = {"WAVE"};
  char type[4];
  EngineResult r = read_form_header(source->file, "RIFF", kTypes, ERR_INVALID_WAVE_FILE, type);
  if (r < 0)
    return r;
  std::uint8_t body[kExtensibleBytes] = {};
  FormChunks found{};
  r = walk_chunks(source->file, ByteOrder::little, "fmt ", "data", body, &found);
  if (r < 0)
    return r;
  if (!found.format_found || found.format_got < kWaveFormatBytes)
    return ERR_INVALID_AUDIO_FORMAT;
  const std::uint16_t tag = wave_format_tag(std::span(body, found.format_got));
  *record = PcmFormatRecord{tag,
                            load_le16(body + 2),
                            load_le32(body + 4),
                            load_le32(body + 8),
                            load_le16(body + 12),
                            load_le16(body + 14)};
  if (tag != kTagPcm && tag != kTagFloat)
    return ERR_INVALID_AUDIO_FORMAT;
  if (!found.data_found)
    return ERR_INVALID_AUDIO_FILE;
  source->big_endian_samples = 0;
  source->float_samples = tag == kTagFloat;
  return open_window(source, found.data_start, found.data_size, found.data_size == kSizeToEnd);
}

double extended_to_double(const std::uint8_t bytes[10]) {
  const bool negative = (bytes[0] & 0x80) != 0;
  const int exponent = load_be16(bytes) & 0x7FFF;
  const std::uint32_t hi = load_be32(bytes + 2);
  const std::uint32_t lo = load_be32(bytes + 6);
  if (exponent == 0 && hi == 0 && lo == 0)
    return 0.0;
  if (exponent == 0x7FFF)
    return HUGE_VAL;
  const double value =
      std::ldexp(hi, exponent - 16383 - 31) + std::ldexp(lo, exponent - 16383 - 63);
  return negative ? -value : value;
}

std::uint32_t rate_from_double(double value) {
  if (!(value > -1.0 && value < 4294967296.0))
    return 0;
  return static_cast<std::uint32_t>(std::max(value, 0.0));
}

EngineResult aiff_read_header(AudioSource* source, PcmFormatRecord* record) {
  static const char* const kTypes[] = {"AIFF", "AIFC"};
  char type[4];
  EngineResult r = read_form_header(source->file, "FORM", kTypes, ERR_INVALID_AIFF_FILE, type);
  if (r < 0)
    return r;
  const bool aifc = std::memcmp(type, "AIFC", 4) == 0;
  constexpr ByteOrder be = ByteOrder::big;
  std::uint8_t bytes[kAifcCommBytes] = {};
  FormChunks found{};
  r = walk_chunks(source->file, be, "COMM", "SSND", bytes, &found);
  if (r < 0)
    return r;
  if (!found.format_found)
    return ERR_INVALID_AUDIO_FORMAT;
  source->big_endian_samples = 1;
  source->float_samples = 0;
  if (aifc && found.format_got >= kAifcCommBytes) {
    r = apply_aifc_coding(source, bytes + kAiffCommBytes);
    if (r < 0)
      return r;
  }
  const std::uint16_t channels = load_be16(bytes);
  const std::uint16_t bits = load_be16(bytes + 6);
  const std::uint32_t rate = rate_from_double(extended_to_double(bytes + 8));
  const auto block_align = static_cast<std::uint16_t>(std::uint32_t{channels} * bits / 8);
  const std::uint16_t tag = source->float_samples ? kTagFloat : kTagPcm;
  *record = PcmFormatRecord{tag, channels, rate, block_align * rate, block_align, bits};
  if (found.format_got < kAiffCommBytes)
    return ERR_INVALID_AUDIO_FORMAT;
  if (!found.data_found)
    return ERR_INVALID_AUDIO_FILE;
  r = file_seek(source->file, static_cast<std::int64_t>(found.data_start), SeekOrigin::start);
  std::uint8_t head[kSsndHeadBytes] = {};
  std::size_t got = 0;
  if (r == 0)
    r = file_read_full(source->file, head, sizeof head, &got);
  if (r < 0)
    return r;
  const std::uint32_t offset = load_be32(head);
  const std::uint32_t skipped = static_cast<std::int32_t>(offset) > 0 ? offset : 0;
  return open_window(source, found.data_start + kSsndHeadBytes + skipped,
                     found.data_size - offset - static_cast<std::uint32_t>(kSsndHeadBytes),
                     found.data_size == kSizeToEnd);
}
