// RAW input: no header. A file is taken for ADPCM when, from some start in
// its first 8 KiB, every 16th byte of its first 16 KiB could be a block's
// flag byte; the distance between the end blocks of the two channels then
// gives the interleave, and a single end block means mono.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"

namespace {

constexpr std::size_t kWindowBytes = 16384;
constexpr std::size_t kStartLimit = 8192;
constexpr std::uint64_t kPieceBytes = 131072;
constexpr std::uint64_t kGuessLimit = 8388608;
constexpr std::uint64_t kMonoDistance = 131072;
constexpr std::uint8_t kFlagLimit = 16;
constexpr std::uint8_t kTerminatorFlag = 7;

// The first start i whose flag bytes i + 1, i + 17, ... to the end of the
// window are all plausible; none for a window of nothing but zero bytes (a
// PCM file that starts with silence).
std::optional<std::uint64_t> adpcm_start(const std::vector<std::uint8_t>& window) {
  if (std::all_of(window.begin(), window.end(), [](std::uint8_t b) { return b == 0; }))
    return std::nullopt;
  std::array<std::int64_t, 16> last_implausible;
  last_implausible.fill(-1);
  for (std::size_t at = 0; at < window.size(); ++at)
    if (window[at] >= kFlagLimit)
      last_implausible[at % 16] = static_cast<std::int64_t>(at);
  for (std::size_t i = 0; i < kStartLimit; ++i)
    if (static_cast<std::int64_t>(i + 1) > last_implausible[(i + 1) % 16])
      return i;
  return std::nullopt;
}

// An end block: bit 0 of the flag set, terminators (flag 7) aside.
bool is_end_flag(std::uint8_t flag) { return (flag & 1) != 0 && flag != kTerminatorFlag; }

// Walks the flag bytes of the blocks from start on. False on a read error.
bool guess_channels(FileReader& file, std::uint64_t start, FileParams& params) {
  std::vector<std::uint8_t> piece(kPieceBytes);
  std::optional<std::uint64_t> first;
  std::uint64_t block = start;
  std::uint64_t p = start;
  while (p < params.file_size && p < kGuessLimit) {
    const std::int64_t got =
        file.read_at(p, piece.data(), std::min(kPieceBytes, params.file_size - p));
    if (got < 0)
      return false;
    if (got == 0)
      break;
    const std::uint64_t end = p + static_cast<std::uint64_t>(got);
    for (; block + 1 < end; block += 16) {
      if (first && block - *first > kMonoDistance) {
        params.channels = 1;
        return true;
      }
      if (!is_end_flag(piece[block + 1 - p]))
        continue;
      if (first) {
        params.interleave = static_cast<std::uint32_t>(block - *first);
        return true;
      }
      first = block;
    }
    p = end;
  }
  // The data ended after one channel's end block: a stereo stream would
  // have shown the other channel's.
  if (first && p >= params.file_size)
    params.channels = 1;
  return true;
}

} // namespace

bool detect_raw_layout(FileReader& file, const WavorySettings& settings, FileParams& params) {
  params.format = FormatKind::RawPcm;
  params.data_offset = 0;
  params.data_length = params.file_size;
  params.sample_rate = settings.raw_pcm_frequency;
  params.bits = 16;
  params.channels = 2;
  if (params.file_size < kWindowBytes)
    return true;
  std::vector<std::uint8_t> window(kWindowBytes);
  const std::int64_t got = file.read_at(0, window.data(), window.size());
  if (got < 0) {
    report_system_error("Unable to read input file.");
    return false;
  }
  window.resize(static_cast<std::size_t>(got));
  const std::optional<std::uint64_t> start =
      window.size() == kWindowBytes ? adpcm_start(window) : std::nullopt;
  if (!start)
    return true;
  params.format = FormatKind::RawAdpcm;
  params.data_offset = params.header_skip = *start;
  params.data_length = params.file_size - *start;
  params.sample_rate = settings.raw_adpcm_frequency;
  params.interleave = 16;
  if (!guess_channels(file, *start, params)) {
    report_system_error("Unable to read input file.");
    return false;
  }
  return true;
}
