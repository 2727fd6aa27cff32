// One file of a HEK Encode batch: a WAV, AIFF or raw PCM input into
// <base name>.ads in the output folder, with a PCM or ADPCM body.
#pragma once

#include <string>

#include "engine/audio/pcm_input.h"

// The File Type choice: 0 "1:Auto" (by the header, else the extension), 1 Wave, 2 AIFF, 3 Raw.
enum class EncodeFileType { automatic = 0, wave = 1, aiff = 2, raw = 3 };

struct EncodeSettings {
  EncodeFileType file_type = EncodeFileType::automatic;
  int adpcm = 0;
  int overwrite = 0;
  // What raw input holds: 16-bit stereo little-endian signed 44100 Hz unless
  // the Raw PCM Sample Format dialog said otherwise.
  PcmSampleFormat raw{0, 0, 1, 0, 44100, 0, 0};
};

inline constexpr char kAdsExtension[] = ".ads";

// The reader a file goes through: the chosen type, or for "1:Auto" a WAV or
// AIFF header whatever the name, else the extension without regard to case
// ("wav"; "aif", "aiff" or "aifc"; else raw). "1:Auto" refuses a file of
// another kind the engine knows (ERR_INVALID_AUDIO_FILE, "not a sound file").
EngineResult encode_input_kind(const std::string& input, EncodeFileType type, AudioInputKind* kind);

// Encodes one input; false after its failure was reported (on the output
// path for the output's failures, on the input for the input's).
bool encode_file(const std::string& input, const EncodeSettings& settings);
