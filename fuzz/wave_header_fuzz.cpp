// The WAV header reader over any file, then the window and an encode of what it accepted.
#include "fuzz/sound_header_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_sound_file(data, size, wave_read_header, ads_encoder_attach_wave);
  return 0;
}
