// The layout rules every reader and writer shares: which rates, channel
// counts and interleaves make a stream Wavory can read or write, and how
// large one chunk of the stream is on disk and as 16-bit PCM.
#pragma once

#include <cstdint>

#include "player/formats/file_params.h"

inline constexpr std::uint32_t kMaxInterleave = 0x100000;
// Far above any real sound; it keeps one second of 16-bit stereo at 4 MiB.
inline constexpr std::uint32_t kMaxSampleRate = 0x100000;

// A rate of 1 to kMaxSampleRate, 1 or 2 channels and, for stereo, an
// interleave of whole ADPCM blocks (16 to kMaxInterleave) or of whole
// samples (even, at most kMaxInterleave; 0 and 2 mean frame-interleaved).
bool stream_layout_valid(FormatKind format, std::uint32_t sample_rate, std::uint32_t channels,
                         std::uint32_t interleave);
bool stream_layout_valid(const FileParams& params);

// Whether the stream is read or written in chunks of interleave units
// (all ADPCM; stereo PCM with an interleave above one sample). Otherwise
// its PCM is frame-interleaved as it is.
bool stream_is_chunked(const FileParams& params);
// Bytes of one chunk in the file: mono ADPCM one block, otherwise
// channels x interleave.
std::uint64_t chunk_file_bytes(const FileParams& params);
// Bytes of one chunk as 16-bit PCM: 56 per ADPCM block, else as in the file.
std::uint64_t chunk_pcm_bytes(const FileParams& params);
