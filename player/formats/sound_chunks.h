// What the WAV and AIFF readers share: walking the chunks of a RIFF or FORM
// file in whatever order they stand, checking the sound's layout and sample
// coding, and the window of its sample data.
#pragma once

#include <cstdint>
#include <span>

#include "player/formats/file_params.h"
#include "player/formats/file_reader.h"

// A chunk size that stands for "up to the end of the file".
inline constexpr std::uint32_t kChunkSizeToEnd = 0xFFFFFFFF;

// Where one chunk's body lies.
struct ChunkPlace {
  bool found = false;
  std::uint64_t body = 0; // file position of the body
  std::uint32_t size = 0; // as the chunk header says
};

// Walks the chunks after the 12-byte form header (sizes big endian for
// AIFF), each followed by a pad byte when its size is odd, until both named
// chunks were seen or the chunks end. False on a read error (errno set).
bool find_sound_chunks(FileReader& file, bool big_endian_sizes, const char* format_id,
                       const char* data_id, ChunkPlace& format, ChunkPlace& data);

// Reads up to body.size() bytes of a chunk's body; the bytes that came, or
// -1 on a read error.
std::int64_t read_chunk_body(FileReader& file, const ChunkPlace& chunk,
                             std::span<std::uint8_t> body);

// The coding of integer samples of bits bits, or of float samples of 32 or
// 64 bits; bytes 0 when such samples are not read.
SampleCoding sound_sample_coding(std::uint32_t bits, bool float_samples, bool big_endian);

// Takes the layout of a WAV or AIFF file into params (format, rate, channels,
// 16 bits delivered, coding). Refuses, with a message naming what the file
// holds, more than two channels, samples that are not read and a rate no
// stream can have.
bool set_sound_layout(FileParams& params, FormatKind format, std::uint32_t sample_rate,
                      std::uint32_t channels, std::uint32_t bits, const SampleCoding& coding);

// The sample data: declared bytes from start, or up to the end of the file
// when the size stands for that (0xFFFFFFFF, a file written to a pipe) or
// reaches past the end.
void set_sound_data(FileParams& params, std::uint64_t start, std::uint64_t declared, bool to_end);

// Brings count samples stored as coding says to signed 16-bit values as sox
// does without dither: scaled to 16 bits, halves rounded up, clipped (float
// first to a 32-bit value, rounded to nearest).
void decode_sound_samples(const SampleCoding& coding, const std::uint8_t* in, std::int16_t* out,
                          std::size_t count);
