// What Wavory knows of one sound stream: its format, its layout, where its
// sound data lies in the file and, while it is open, where reading stands;
// and the list of streams of a file that holds several.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The format number used everywhere (lists, command line, writers).
enum class FormatKind : std::int32_t {
  WavPcm = 0,
  ZmsPcm = 1,
  ZmsAdpcm = 2,
  WukPcm = 3,
  WukAdpcm = 4,
  VasAdpcm = 5,
  StzAdpcm = 6,
  LomAdpcm = 7,
  RawPcm = 8,
  RawAdpcm = 9,
  AiffPcm = 10,
};

inline constexpr int kFormatKindCount = 11;

// Whether the format's sound data is 4-bit ADPCM blocks (else 16-bit PCM).
bool format_is_adpcm(FormatKind format);
// The family name in messages: "WAV", "ZMS", "WUK", "VAS", "STZ", "LOM", "RAW", "AIFF".
const char* format_family(FormatKind format);

// How the PCM samples of a WAV or AIFF file are stored; they are delivered
// as signed 16-bit little endian. Every other format stores that already.
struct SampleCoding {
  std::uint8_t bytes = 2;        // 1, 2, 3 or 4 (integer), 4 or 8 (float)
  bool float_samples = false;    // IEEE float
  bool big_endian = false;       // most significant byte first
  bool unsigned_samples = false; // offset by half the range (8-bit WAV)

  bool operator==(const SampleCoding&) const = default;
};

struct FileParams {
  std::string path;  // full path of the file
  std::string title; // file name without directory
  FormatKind format = FormatKind::WavPcm;
  std::uint32_t sample_rate = 0;   // Hz
  std::uint16_t bits = 0;          // always 16: the bits delivered
  SampleCoding coding;             // WAV and AIFF: how the file stores its samples
  std::uint16_t channels = 0;      // 1 or 2
  std::uint32_t interleave = 0;    // bytes of one channel per interleave unit
  std::uint16_t stream_number = 0; // ZMS sub-stream number, or archive entry index
  std::uint32_t sub_stream_id = 0; // ZMS: the whole private-stream id the stream is keyed by
  std::uint64_t file_size = 0;
  std::uint64_t data_offset = 0; // ZMS: offset of the sound inside the stream's ADS payload
  std::uint64_t data_length = 0; // bytes of sound data, never more than the file holds
  std::uint64_t first_payload_position = 0;  // ZMS: file position of the first sound byte
  std::uint64_t first_payload_remaining = 0; // ZMS: sound bytes in the first packet
  std::uint64_t header_skip = 0; // RAW: the user's offset; archives: the entry's data offset
  // Reading state of the open input.
  std::uint64_t read_position = 0;
  std::uint64_t remaining_length = 0;
  std::uint64_t payload_position = 0;  // ZMS: next position in the current packet
  std::uint64_t payload_remaining = 0; // ZMS: bytes left in the current packet
};

inline constexpr std::size_t kMaxStreams = 256;

// The streams of a ZMS file or an archive, in the order found. Empty: the
// file holds one stream, described by the input record itself. Entry i's
// stream_number is the number the stream list shows.
struct StreamTable {
  std::uint16_t selected = 0;
  std::vector<FileParams> entries; // at most kMaxStreams
};
