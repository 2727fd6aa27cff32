// PCM sound input of the ADS encoder: WAV (RIFF, integer or float PCM),
// AIFF or AIFF-C and raw files, the window of sample data inside them, and
// the conversions that bring every sample to signed 16-bit little endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine_file.h"
#include "engine/result.h"

// Which reader an encode job uses.
enum class AudioInputKind { Wave = 0, Aiff = 1, Raw = 2 };

// The reader a file name asks for: its extension, without regard to case,
// "wav" WAV, "aif", "aiff" or "aifc" AIFF, anything else raw PCM.
AudioInputKind audio_input_kind_of_name(const char* path);
// The reader a file asks for: a WAV ("RIFF") or AIFF ("FORM") header
// whatever the name, else the name. A file that holds another kind the
// engine knows (ADS, DUV, ZMS, MPEG video) is refused with
// ERR_INVALID_AUDIO_FILE and the cause "not a sound file". A file that cannot
// be read is left to the reader, which reports it.
EngineResult audio_input_kind_of_file(const char* path, AudioInputKind* kind);

// Serves small reads of a file from one large read. The file's position
// runs ahead of what was taken; forget() after moving it.
struct ReadAhead {
  std::vector<std::uint8_t> bytes;
  std::size_t next; // the first byte not taken yet
  std::size_t end;  // the bytes that came with the last large read

  void forget() { next = end = 0; }
};

// Takes up to count bytes, reading at most limit bytes ahead of them from the
// file: 0 when bytes came, RESULT_END_OF_FILE when none came, or a read error
// (ERR_OUT_OF_MEMORY when the buffer cannot be had).
EngineResult read_ahead_take(ReadAhead& ahead, EngineFile* file, void* buffer, std::size_t count,
                             std::size_t limit, std::size_t* got);

// An open sound file and the window of its sample data.
struct AudioSource {
  EngineFile* file;
  std::uint64_t data_size;  // bytes of sample data the file declares (raw: its length)
  std::uint64_t position;   // bytes delivered since the last rewind
  std::uint64_t data_start; // file offset of the first sample byte
  ReadAhead ahead;          // sample bytes read from the file but not delivered yet
  // How the header says the samples are stored (set by the header readers).
  int big_endian_samples; // most significant byte first (AIFF, except 'sowt')
  int float_samples;      // IEEE float samples
};

// The 16-byte body of a WAV "fmt " chunk for PCM.
struct PcmFormatRecord {
  std::uint16_t format_tag; // 1 = PCM, 3 = IEEE float (also the sub-format of an extensible one)
  std::uint16_t channels;
  std::uint32_t sample_rate; // Hz
  std::uint32_t byte_rate;   // bytes per second
  std::uint16_t block_align; // bytes per frame
  std::uint16_t bits_per_sample;
};

// How the samples of an input are stored: 8 or 16 bits, or (from a WAV or
// AIFF header) wider samples that are brought to 16 bits as they are read;
// one or two channels. Any flag value but 0 counts as set.
struct PcmSampleFormat {
  int eight_bit;        // 8-bit samples, else 16-bit
  int big_endian;       // samples stored most significant byte first
  int stereo;           // two channels, left then right; else one
  int unsigned_samples; // offset by half the range (0 = most negative)
  std::uint32_t sample_rate;
  int wide_bytes;    // 3 or 4 (integer), 4 or 8 (float) bytes per sample; 0 = 8 or 16 bits
  int float_samples; // wide samples are IEEE float
};

// Creates a zeroed source and opens path. On failure *source is null.
EngineResult audio_source_open(const char* path, AudioSource** source);
// Creates a zeroed source around a file already open at its start, which it
// takes over (closed on failure too).
EngineResult audio_source_attach(EngineFile* file, AudioSource** source);
// Closes the file (if open) and frees the record; null is allowed. Returns 0.
EngineResult audio_source_close(AudioSource* source);

// Validates a WAV file from its first byte: "RIFF"/"WAVE", then the chunks
// walked in any order (odd sizes padded) for "fmt " (16 bytes or more: PCM or
// IEEE float, also as WAVE_FORMAT_EXTENSIBLE) and "data"; chunks after the
// data are not looked at. Fills *record, the window, the sample storage, and
// leaves the file at the first sample. A data size of 0xFFFFFFFF, or one
// past the end of the file, means up to the end of the file.
// ERR_INVALID_WAVE_FILE, ERR_INVALID_AUDIO_FORMAT (no format chunk, or
// another format), ERR_INVALID_AUDIO_FILE (no "data"), file errors.
EngineResult wave_read_header(AudioSource* source, PcmFormatRecord* record);
// The same for AIFF and AIFF-C ("FORM"/"AIFF" or "AIFC", a "COMM" of 18
// bytes or more; AIFF-C compression 'NONE', 'twos', 'sowt', 'fl32', 'fl64';
// sample data of "SSND" after its offset). The record is filled even when
// the COMM chunk is then refused. ERR_INVALID_AIFF_FILE,
// ERR_INVALID_AUDIO_FORMAT, ERR_INVALID_AUDIO_FILE, file errors.
EngineResult aiff_read_header(AudioSource* source, PcmFormatRecord* record);
// Takes the whole file as sample data (raw PCM without header) and rewinds it.
EngineResult raw_read_header(AudioSource* source);
// Sets the window of sample data (and forgets what was read ahead).
void audio_source_set_window(AudioSource* source, std::uint64_t data_size,
                             std::uint64_t data_start);

// An 80-bit IEEE extended value (10 bytes, most significant first) as a
// double; exponent 0x7FFF gives positive infinity.
double extended_to_double(const std::uint8_t bytes[10]);
// A sampling rate from a double: truncated toward zero; values outside the
// unsigned 32-bit range give 0.
std::uint32_t rate_from_double(double value);

// Reads up to count bytes of the window: 0 when bytes came,
// RESULT_END_OF_FILE when none came (also past the declared data), or a read error.
EngineResult audio_source_read(AudioSource* source, void* buffer, std::size_t count,
                               std::size_t* got);
// Goes back to the first sample byte.
EngineResult audio_source_rewind(AudioSource* source);
std::uint64_t audio_source_data_size(const AudioSource* source);
// The bytes of sample data a read from the start would deliver: the data
// size, or less when the file ends before the data does.
EngineResult audio_source_available(AudioSource* source, std::uint64_t* bytes);

// In place on count 16-bit samples: swaps big-endian bytes, then moves
// unsigned samples to signed. The result is signed 16-bit little endian.
void normalize_16bit_samples(const PcmSampleFormat& format, std::uint8_t* samples,
                             std::size_t count);
// Widens count 8-bit samples to signed 16-bit little endian (value x 256).
void widen_8bit_samples(const PcmSampleFormat& format, const std::uint8_t* bytes, std::uint8_t* out,
                        std::size_t count);
// Brings count samples of format.wide_bytes bytes each (integer or float,
// byte order and sign as format says) to signed 16-bit little endian as sox
// does without dither: the value scaled to 16 bits, halves rounded up,
// clipped to -32768..32767 (float first to a 32-bit value, rounded to nearest).
void narrow_wide_samples(const PcmSampleFormat& format, const std::uint8_t* bytes,
                         std::uint8_t* out, std::size_t count);
// Splits interleave / 2 stereo frames of 16-bit samples: the left samples
// fill the first interleave bytes of destination, the right ones the next.
void split_stereo_chunk(const std::uint8_t* frames, std::uint8_t* destination,
                        std::size_t interleave);
