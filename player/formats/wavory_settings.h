// The six options Wavory keeps between runs. Formats and writers read them;
// the options window edits them and the settings store loads and saves them.
#pragma once

#include <cstdint>

struct WavorySettings {
  std::uint32_t lom_version = 3;             // offset 4 of written LOM headers
  std::uint32_t zms_scan_size = 8388608;     // bytes of a ZMS file scanned for streams
  std::uint32_t raw_pcm_frequency = 48000;   // rate given to headerless PCM
  std::uint32_t raw_adpcm_frequency = 44100; // rate given to headerless ADPCM
  std::uint32_t extended_flags = 1;          // write all ADPCM flags
  std::uint32_t zms_full_scan = 0;           // scan whole ZMS files
};
