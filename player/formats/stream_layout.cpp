/*
 * Answers layout questions from a table of format traits and the stream's channels and interleave.
 * The chunk sizes have meaning only for layouts that stream_layout_valid accepts and
 * stream_is_chunked reports as chunked.
 */
#include "player/formats/stream_layout.h"

#include "player/codec/adpcm.h"

namespace {

struct FormatTraits {
  bool adpcm;
  const char* family;
};

// Indexed by the numeric value of FormatKind, so the rows must keep the order of that enumeration.
constexpr FormatTraits kFormats[kFormatKindCount] = {
    {false, "WAV"}, {false, "ZMS"}, {true, "ZMS"},  {false, "WUK"}, {true, "WUK"},   {true, "VAS"},
    {true, "STZ"},  {true, "LOM"},  {false, "RAW"}, {true, "RAW"},  {false, "AIFF"},
};

const FormatTraits& traits(FormatKind format) {
  const auto index = static_cast<int>(format);
  // A value outside the enumeration falls back to row 0 instead of reading past the table.
  return kFormats[index >= 0 && index < kFormatKindCount ? index : 0];
}

} // namespace

bool format_is_adpcm(FormatKind format) { return traits(format).adpcm; }

const char* format_family(FormatKind format) { return traits(format).family; }

bool stream_layout_valid(FormatKind format, std::uint32_t sample_rate, std::uint32_t channels,
                         std::uint32_t interleave) {
  if (sample_rate == 0 || sample_rate > kMaxSampleRate || (channels != 1 && channels != 2))
    return false;
  // Mono has nothing to interleave, so its interleave is accepted whatever it holds.
  if (channels == 1)
    return true;
  if (format_is_adpcm(format))
    return interleave != 0 && interleave % kAdpcmBlockBytes == 0 && interleave <= kMaxInterleave;
  return interleave % 2 == 0 && interleave <= kMaxInterleave;
}

bool stream_layout_valid(const FileParams& params) {
  return stream_layout_valid(params.format, params.sample_rate, params.channels, params.interleave);
}

bool stream_is_chunked(const FileParams& params) {
  return format_is_adpcm(params.format) || (params.channels == 2 && params.interleave > 2);
}

std::uint64_t chunk_file_bytes(const FileParams& params) {
  if (params.channels != 2)
    return format_is_adpcm(params.format) ? kAdpcmBlockBytes : 2;
  // This is 0 for stereo PCM with interleave 0, so ask stream_is_chunked before dividing by it.
  return 2 * std::uint64_t{params.interleave};
}

std::uint64_t chunk_pcm_bytes(const FileParams& params) {
  const std::uint64_t bytes = chunk_file_bytes(params);
  // Stereo ADPCM with interleave 0x800 has 4096 file bytes, or 256 blocks of 16, which give 14336
  // PCM bytes.
  return format_is_adpcm(params.format) ? bytes / kAdpcmBlockBytes * kAdpcmBlockPcmBytes : bytes;
}
