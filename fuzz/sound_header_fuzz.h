// Shared body of the WAV and AIFF header fuzzers: the reader over any file,
// then, when it accepts the file, the whole window read back and the file
// encoded into an ADS file (PCM or ADPCM by the input's length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/ads_encoder.h"
#include "engine/temp_file.h"

using SoundHeaderReader = EngineResult (*)(AudioSource* source, PcmFormatRecord* record);
using SoundAttach = EngineResult (*)(AdsEncoder* encoder, const char* path);

inline void fuzz_sound_file(const std::uint8_t* data, std::size_t size, SoundHeaderReader read,
                            SoundAttach attach) {
  TempFile input;
  if (input.create() < 0 || file_write_all(input.file(), data, size) < 0)
    return;
  AudioSource* source = nullptr;
  if (audio_source_open(input.path().c_str(), &source) < 0)
    return;
  PcmFormatRecord record{};
  const bool accepted = read(source, &record) == 0;
  if (accepted) {
    std::vector<std::uint8_t> buffer(4096);
    std::size_t total = 0;
    std::size_t got = 0;
    while (audio_source_read(source, buffer.data(), buffer.size(), &got) == 0)
      total += got;
    if (total > audio_source_data_size(source) || total > size)
      __builtin_trap();
  }
  audio_source_close(source);
  if (!accepted)
    return;

  TempFile output;
  if (output.create() < 0)
    return;
  AdsEncoder* encoder = nullptr;
  if (ads_encoder_create(output.path().c_str(), 1, static_cast<int>(size & 1), &encoder) < 0)
    return;
  if (attach(encoder, input.path().c_str()) == 0)
    ads_encoder_run(encoder);
  ads_encoder_release(encoder);
}
