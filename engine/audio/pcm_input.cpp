/*
 * Delivers the sample bytes of a sound file and converts them to signed 16-bit little endian. A
 * source is opened or attached, a header reader sets its data window and leaves the file at the
 * first sample, and reads then go through the read-ahead buffer, cut off at the window's end. The
 * file position, the delivered count and the buffer must stay in step, so whatever moves the file
 * must also forget the buffer. The converters keep no state and work on buffers of the caller.
 */
#include "engine/audio/pcm_input.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/byte_order.h"
#include "engine/failure_note.h"
#include "engine/info/file_kind.h"
#include "engine/output_path.h"
#include "engine/record.h"

namespace {

constexpr std::size_t kReadAheadBytes = 64 * 1024;

// A wide integer sample as a 32-bit value: its bytes most significant first,
// the rest filled with zeros below.
std::int32_t wide_integer(const PcmSampleFormat& format, const std::uint8_t* at) {
  std::uint32_t value = 0;
  const auto width = static_cast<std::size_t>(format.wide_bytes);
  for (std::size_t i = 0; i < width; ++i) {
    // Little-endian bytes 56 34 12 are taken from the far end and give 0x12345600.
    const std::uint8_t byte = format.big_endian ? at[i] : at[width - 1 - i];
    value |= std::uint32_t{byte} << (24 - 8 * i);
  }
  // Flipping the top bit subtracts half the range, so the unsigned midpoint 0x80000000 becomes 0.
  if (format.unsigned_samples)
    value ^= 0x80000000u;
  return static_cast<std::int32_t>(value);
}

// A float sample scaled to a 32-bit value, rounded to nearest (halves away
// from zero) and clipped; not a number gives 0.
std::int32_t wide_float(const PcmSampleFormat& format, const std::uint8_t* at) {
  double value = 0.0;
  if (format.wide_bytes == 8) {
    const std::uint64_t bits = format.big_endian ? load_be64(at) : load_le64(at);
    value = std::bit_cast<double>(bits);
  } else {
    const std::uint32_t bits = format.big_endian ? load_be32(at) : load_le32(at);
    value = std::bit_cast<float>(bits);
  }
  const double scaled = value * 2147483648.0;
  // Only a NaN differs from itself; it has to leave here because converting it to an integer is
  // undefined.
  if (!(scaled == scaled))
    return 0;
  // The limits are tested before the cast, which is undefined out of range. The cast truncates
  // toward zero, so half is added away from zero first: -2.5 becomes -3.0 and gives -3. An input
  // of 1.0 scales to 2147483648 and clips to INT32_MAX.
  if (scaled < 0)
    return scaled <= INT32_MIN - 0.5 ? INT32_MIN : static_cast<std::int32_t>(scaled - 0.5);
  return scaled >= INT32_MAX + 0.5 ? INT32_MAX : static_cast<std::int32_t>(scaled + 0.5);
}

// A 32-bit value scaled to 16 bits: halves rounded up, clipped at the top.
std::int16_t to_16_bits(std::int32_t value) {
  // The largest value let through, 0x7FFF7FFF, rounds to 32767; one more would round to 32768,
  // which does not fit.
  if (value > INT32_MAX - 0x8000)
    return INT16_MAX;
  // The shift rounds down, so adding half a step first sends 0x8000 to 1 and -0x8000 to 0.
  return static_cast<std::int16_t>((std::int64_t{value} + 0x8000) >> 16);
}

} // namespace

// Copies from the buffer and refills it only once it is empty, so one call may span several large
// reads. limit must be at least count and include the bytes still buffered.
EngineResult read_ahead_take(ReadAhead& ahead, EngineFile* file, void* buffer, std::size_t count,
                             std::size_t limit, std::size_t* got) {
  *got = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (*got < count) {
    if (ahead.next == ahead.end) {
      // With 100000 bytes left in the window, the first refill asks for 65536 and the next for
      // 34464, so the file is not read past the window.
      const std::size_t wanted = std::min(kReadAheadBytes, limit - *got);
      // Turns a failed allocation into a result code. After the first refill the size no longer
      // changes, so the resize costs nothing.
      EngineResult r = guard_allocation([&]() -> EngineResult {
        ahead.bytes.resize(kReadAheadBytes);
        return 0;
      });
      if (r == 0)
        r = file_read_full(file, ahead.bytes.data(), wanted, &ahead.end);
      ahead.next = 0;
      if (r < 0) {
        // Without this, a failed read could leave an end count that later calls would take for
        // valid bytes.
        ahead.forget();
        return r;
      }
      // The file ended before the limit; bytes already copied still count as a successful short
      // read.
      if (ahead.end == 0)
        break;
    }
    const std::size_t take = std::min(count - *got, ahead.end - ahead.next);
    std::memcpy(out + *got, ahead.bytes.data() + ahead.next, take);
    ahead.next += take;
    *got += take;
  }
  // A count of 0 also ends here, which is how a used-up window reports its end.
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

// Does not move the file: the caller must place it at data_start, or the next read delivers bytes
// from elsewhere.
void audio_source_set_window(AudioSource* source, std::uint64_t data_size,
                             std::uint64_t data_start) {
  source->data_size = data_size;
  source->data_start = data_start;
  source->position = 0;
  source->ahead.forget();
}

EngineResult raw_read_header(AudioSource* source) {
  std::int64_t length = 0;
  EngineResult r = file_seek(source->file, 0, SeekOrigin::end);
  if (r == 0)
    r = file_tell(source->file, &length);
  // The seek to the end was only for measuring; the window set below starts at 0, so the file must
  // be back there.
  if (r == 0)
    r = file_seek(source->file, 0, SeekOrigin::start);
  if (r < 0)
    return r;
  audio_source_set_window(source, static_cast<std::uint64_t>(length), 0);
  return 0;
}

EngineResult audio_source_read(AudioSource* source, void* buffer, std::size_t count,
                               std::size_t* got) {
  // Cannot wrap below zero, because each read is capped at what remains and so position stops at
  // data_size.
  const std::uint64_t remaining = source->data_size - source->position;
  const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, SIZE_MAX));
  EngineResult r =
      read_ahead_take(source->ahead, source->file, buffer, std::min(count, limit), limit, got);
  // Bytes copied before a read error count too, since they have already left the buffer.
  source->position += *got;
  return r;
}

EngineResult audio_source_rewind(AudioSource* source) {
  source->position = 0;
  // The buffered bytes come from further on in the file and would otherwise be delivered ahead of
  // the first sample.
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
  // With data at 44 in a 1000-byte file, a declared size of 2000 gives 956. A file ending at or
  // before data_start gives 0 instead of a wrapped difference.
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
    // Wraps modulo 65536, so 0 becomes 0x8000, which is -32768, and 0x8000 becomes 0.
    if (format.unsigned_samples)
      value = static_cast<std::uint16_t>(value + 0x8000);
    store_le16(at, value);
  }
}

// out must be a separate buffer of 2 x count bytes: in place, the first output sample would
// overwrite the second input byte before it is read.
void widen_8bit_samples(const PcmSampleFormat& format, const std::uint8_t* bytes, std::uint8_t* out,
                        std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int value = format.unsigned_samples ? bytes[i] - 128 : static_cast<std::int8_t>(bytes[i]);
    // The results run from -32768 to 32512, so nothing needs clipping.
    store_le16(out + 2 * i, static_cast<std::uint16_t>(value * 256));
  }
}

void narrow_wide_samples(const PcmSampleFormat& format, const std::uint8_t* bytes,
                         std::uint8_t* out, std::size_t count) {
  const auto width = static_cast<std::size_t>(format.wide_bytes);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* at = bytes + i * width;
    // Integer and float samples meet in one 32-bit scale, so the rounding and clipping to 16 bits
    // is shared.
    const std::int32_t value =
        format.float_samples ? wide_float(format, at) : wide_integer(format, at);
    store_le16(out + 2 * i, static_cast<std::uint16_t>(to_16_bits(value)));
  }
}

// Reads and writes 2 x interleave bytes, and the two buffers must not overlap. With interleave 4,
// the frames L0 R0 L1 R1 become L0 L1 R0 R1.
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
  for (const char* aiff : {"aif", "aiff", "aifc"})
    if (equal_ignoring_case(extension, aiff))
      return AudioInputKind::Aiff;
  return AudioInputKind::Raw;
}

EngineResult audio_input_kind_of_file(const char* path, AudioInputKind* kind) {
  *kind = audio_input_kind_of_name(path);
  FileKind found = FILE_KIND_UNKNOWN;
  // The kind from the name is already stored, so a failed detection, like an unknown kind below,
  // simply keeps it.
  if (detect_file_kind(path, &found) < 0)
    return 0;
  switch (found) {
  case FILE_KIND_WAVE:
    *kind = AudioInputKind::Wave;
    return 0;
  case FILE_KIND_AIFF:
    *kind = AudioInputKind::Aiff;
    return 0;
  case FILE_KIND_UNKNOWN:
    return 0;
  default:
    note_failure_cause("not a sound file", ERR_INVALID_AUDIO_FILE);
    return ERR_INVALID_AUDIO_FILE;
  }
}
