#include "engine/audio/pcm_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/byte_order.h"
#include "engine/output_path.h"
#include "engine/record.h"

namespace {

enum class ByteOrder { little, big };

constexpr std::size_t kFormHeaderBytes = 12; // "RIFF"/"FORM", size, form type
constexpr std::size_t kChunkHeaderBytes = 8; // identifier, size
constexpr std::size_t kWaveFormatBytes = 16;
constexpr std::size_t kAiffCommBytes = 18;
constexpr std::size_t kSsndHeadBytes = 8; // offset, block size

struct ChunkHeader {
  char id[4];
  std::uint32_t size;
};

// Reads one chunk header; *got is the number of bytes that came (missing ones read as zero).
EngineResult read_chunk_header(EngineFile* file, ByteOrder order, ChunkHeader* chunk,
                               std::size_t* got) {
  std::uint8_t bytes[kChunkHeaderBytes] = {};
  EngineResult r = file_read_full(file, bytes, sizeof bytes, got);
  std::memcpy(chunk->id, bytes, 4);
  chunk->size = order == ByteOrder::little ? load_le32(bytes + 4) : load_be32(bytes + 4);
  return r;
}

// Checks the 12-byte form header: form identifier at 0, form type at 8.
EngineResult read_form_header(EngineFile* file, const char* form, const char* type,
                              EngineResult refusal) {
  std::uint8_t bytes[kFormHeaderBytes] = {};
  std::size_t got = 0;
  EngineResult r = file_read_full(file, bytes, sizeof bytes, &got);
  if (r < 0)
    return r;
  if (got < sizeof bytes || std::memcmp(bytes, form, 4) != 0 ||
      std::memcmp(bytes + 8, type, 4) != 0)
    return refusal;
  return 0;
}

// Reads chunk headers, skipping each chunk (and its pad byte when the size
// is odd), until one named id; *chunk is that header.
EngineResult find_chunk(EngineFile* file, ByteOrder order, const char* id, ChunkHeader* chunk) {
  for (;;) {
    std::size_t got = 0;
    EngineResult r = read_chunk_header(file, order, chunk, &got);
    if (r < 0)
      return r;
    if (got == 0)
      return ERR_INVALID_AUDIO_FILE;
    if (std::memcmp(chunk->id, id, 4) == 0)
      return 0;
    r = file_seek(file, static_cast<std::int64_t>(chunk->size) + (chunk->size & 1),
                  SeekOrigin::current);
    if (r < 0)
      return r;
  }
}

void set_window(AudioSource* source, std::uint64_t data_size, std::uint64_t data_start) {
  source->data_size = data_size;
  source->data_start = data_start;
  source->position = 0;
  source->ahead.forget();
}

// Sets the window to start at the current file position.
EngineResult start_window(AudioSource* source, std::uint32_t data_size) {
  std::int64_t at = 0;
  EngineResult r = file_tell(source->file, &at);
  if (r < 0)
    return r;
  set_window(source, data_size, static_cast<std::uint64_t>(at));
  return 0;
}

constexpr std::size_t kReadAheadBytes = 64 * 1024;

} // namespace

EngineResult read_ahead_take(ReadAhead& ahead, EngineFile* file, void* buffer, std::size_t count,
                             std::size_t limit, std::size_t* got) {
  *got = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (*got < count) {
    if (ahead.next == ahead.end) {
      const std::size_t wanted = std::min(kReadAheadBytes, limit - *got);
      EngineResult r = guard_allocation([&]() -> EngineResult {
        ahead.bytes.resize(kReadAheadBytes);
        return 0;
      });
      if (r == 0)
        r = file_read_full(file, ahead.bytes.data(), wanted, &ahead.end);
      ahead.next = 0;
      if (r < 0) {
        ahead.forget();
        return r;
      }
      if (ahead.end == 0)
        break;
    }
    const std::size_t take = std::min(count - *got, ahead.end - ahead.next);
    std::memcpy(out + *got, ahead.bytes.data() + ahead.next, take);
    ahead.next += take;
    *got += take;
  }
  return *got == 0 ? RESULT_END_OF_FILE : 0;
}

EngineResult audio_source_open(const char* path, AudioSource** source) {
  *source = nullptr;
  EngineFile* file = nullptr;
  EngineResult r = open_read(path, &file);
  return r < 0 ? r : audio_source_attach(file, source);
}

EngineResult audio_source_attach(EngineFile* file, AudioSource** source) {
  *source = nullptr;
  AudioSource* record = record_new<AudioSource>();
  if (record == nullptr) {
    file_close(file);
    return ERR_OUT_OF_MEMORY;
  }
  record->file = file;
  *source = record;
  return 0;
}

EngineResult audio_source_close(AudioSource* source) {
  if (source == nullptr)
    return 0;
  file_close(source->file);
  record_free(source);
  return 0;
}

EngineResult wave_read_header(AudioSource* source, PcmFormatRecord* record) {
  EngineResult r = read_form_header(source->file, "RIFF", "WAVE", ERR_INVALID_WAVE_FILE);
  if (r < 0)
    return r;
  ChunkHeader chunk{};
  std::size_t got = 0;
  r = read_chunk_header(source->file, ByteOrder::little, &chunk, &got);
  if (r < 0)
    return r;
  std::uint8_t bytes[kWaveFormatBytes] = {};
  r = file_read_full(source->file, bytes, sizeof bytes, &got);
  if (r < 0)
    return r;
  *record = PcmFormatRecord{load_le16(bytes),     load_le16(bytes + 2),  load_le32(bytes + 4),
                            load_le32(bytes + 8), load_le16(bytes + 12), load_le16(bytes + 14)};
  if (record->format_tag != 1 || got != sizeof bytes || chunk.size != kWaveFormatBytes)
    return ERR_INVALID_AUDIO_FORMAT;
  r = find_chunk(source->file, ByteOrder::little, "data", &chunk);
  if (r < 0)
    return r;
  return start_window(source, chunk.size);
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
  EngineResult r = read_form_header(source->file, "FORM", "AIFF", ERR_INVALID_AIFF_FILE);
  if (r < 0)
    return r;
  ChunkHeader chunk{};
  std::size_t got = 0;
  constexpr ByteOrder be = ByteOrder::big;
  r = read_chunk_header(source->file, be, &chunk, &got);
  if (r < 0)
    return r;
  std::uint8_t bytes[kAiffCommBytes] = {};
  r = file_read_full(source->file, bytes, sizeof bytes, &got);
  if (r < 0)
    return r;
  const std::uint16_t channels = load_be16(bytes);
  const std::uint16_t bits = load_be16(bytes + 6);
  const std::uint32_t rate = rate_from_double(extended_to_double(bytes + 8));
  const auto block_align = static_cast<std::uint16_t>(std::uint32_t{channels} * bits / 8);
  *record = PcmFormatRecord{1, channels, rate, block_align * rate, block_align, bits};
  if (got != sizeof bytes || chunk.size != kAiffCommBytes)
    return ERR_INVALID_AUDIO_FORMAT;
  r = find_chunk(source->file, be, "SSND", &chunk);
  if (r < 0)
    return r;
  std::uint8_t head[kSsndHeadBytes] = {};
  r = file_read_full(source->file, head, sizeof head, &got);
  if (r < 0)
    return r;
  const std::uint32_t offset = load_be32(head);
  if (static_cast<std::int32_t>(offset) > 0) {
    r = file_seek(source->file, offset, SeekOrigin::current);
    if (r < 0)
      return r;
  }
  return start_window(source, chunk.size - offset - static_cast<std::uint32_t>(kSsndHeadBytes));
}

EngineResult raw_read_header(AudioSource* source) {
  std::int64_t length = 0;
  EngineResult r = file_seek(source->file, 0, SeekOrigin::end);
  if (r == 0)
    r = file_tell(source->file, &length);
  if (r == 0)
    r = file_seek(source->file, 0, SeekOrigin::start);
  if (r < 0)
    return r;
  set_window(source, static_cast<std::uint64_t>(length), 0);
  return 0;
}

EngineResult audio_source_read(AudioSource* source, void* buffer, std::size_t count,
                               std::size_t* got) {
  const std::uint64_t remaining = source->data_size - source->position;
  const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, SIZE_MAX));
  EngineResult r =
      read_ahead_take(source->ahead, source->file, buffer, std::min(count, limit), limit, got);
  source->position += *got;
  return r;
}

EngineResult audio_source_rewind(AudioSource* source) {
  source->position = 0;
  source->ahead.forget();
  return file_seek(source->file, static_cast<std::int64_t>(source->data_start), SeekOrigin::start);
}

std::uint64_t audio_source_data_size(const AudioSource* source) { return source->data_size; }

EngineResult audio_source_available(AudioSource* source, std::uint64_t* bytes) {
  *bytes = 0;
  std::int64_t length = 0;
  EngineResult r = file_length(source->file, &length);
  if (r < 0)
    return r;
  const auto in_file = static_cast<std::uint64_t>(length);
  *bytes =
      in_file > source->data_start ? std::min(source->data_size, in_file - source->data_start) : 0;
  return 0;
}

void normalize_16bit_samples(const PcmSampleFormat& format, std::uint8_t* samples,
                             std::size_t count) {
  if (!format.big_endian && !format.unsigned_samples)
    return; // already signed little endian
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* at = samples + 2 * i;
    std::uint16_t value = format.big_endian ? load_be16(at) : load_le16(at);
    if (format.unsigned_samples)
      value = static_cast<std::uint16_t>(value + 0x8000);
    store_le16(at, value);
  }
}

void widen_8bit_samples(const PcmSampleFormat& format, const std::uint8_t* bytes, std::uint8_t* out,
                        std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int value = format.unsigned_samples ? bytes[i] - 128 : static_cast<std::int8_t>(bytes[i]);
    store_le16(out + 2 * i, static_cast<std::uint16_t>(value * 256));
  }
}

void split_stereo_chunk(const std::uint8_t* frames, std::uint8_t* destination,
                        std::size_t interleave) {
  for (std::size_t k = 0; k < interleave / 2; ++k) {
    std::memcpy(destination + 2 * k, frames + 4 * k, 2);
    std::memcpy(destination + interleave + 2 * k, frames + 4 * k + 2, 2);
  }
}

AudioInputKind audio_input_kind_of_name(const char* path) {
  const char* extension = file_extension(path);
  if (equal_ignoring_case(extension, "wav"))
    return AudioInputKind::Wave;
  if (equal_ignoring_case(extension, "aif") || equal_ignoring_case(extension, "aiff"))
    return AudioInputKind::Aiff;
  return AudioInputKind::Raw;
}
