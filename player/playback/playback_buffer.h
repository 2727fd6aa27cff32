// The buffers playback cycles through the wave output: five of equal size,
// a fifth of a second per channel of sound each, in whole sample frames.
#pragma once

#include <cstdint>

#include "player/playback/wave_out.h"

inline constexpr int PLAYBACK_BUFFER_COUNT = 5;

// trunc(0.2 x block align x channels x sampling rate), rounded down to whole
// frames: 0.4 s of 16-bit stereo, 0.2 s of mono. 0 for a format without
// channels, samples or rate.
inline std::uint64_t playback_buffer_size(const WaveFormat& format) {
  const int block_align = wave_block_align(format);
  if (block_align <= 0 || format.channels <= 0 || format.sampling_rate <= 0)
    return 0;
  const std::uint64_t align = std::uint64_t(block_align);
  const std::uint64_t bytes =
      align * std::uint64_t(format.channels) * std::uint64_t(format.sampling_rate) / 5;
  return bytes / align * align;
}
