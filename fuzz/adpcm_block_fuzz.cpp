// The ADPCM codec over any bytes: the first byte picks mono or stereo and the
// interleave, the rest is decoded chunk by chunk (the decoder never rejects a
// block) and then encoded back as samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "player/codec/adpcm.h"

namespace {

void decode_all(const std::uint8_t* data, std::size_t size, int channels, std::size_t interleave) {
  const std::size_t chunk = channels == 2 ? 2 * interleave : kAdpcmBlockBytes;
  std::vector<std::int16_t> pcm(chunk / kAdpcmBlockBytes * kAdpcmBlockSamples);
  AdpcmDecoderStates states{};
  for (std::size_t at = 0; at + chunk <= size; at += chunk) {
    std::size_t bytes =
        adpcm_decode_chunk(data + at, chunk, channels, interleave, &states, pcm.data());
    if (bytes > 2 * pcm.size())
      __builtin_trap();
  }
}

void encode_all(const std::uint8_t* data, std::size_t size) {
  AdpcmEncoderStates states{};
  int first = 1;
  std::uint8_t out[2 * 64];
  for (std::size_t at = 0; at < size; at += 112)
    adpcm_pack_stereo(data + at, std::min<std::size_t>(112, size - at), 64, &states, out, 1,
                      &first);
  for (std::size_t at = 0; at < size; at += kAdpcmBlockPcmBytes)
    adpcm_pack_mono(data + at, std::min(kAdpcmBlockPcmBytes, size - at), &states.mono, out, at & 1,
                    &first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const int channels = (data[0] & 0x80) ? 2 : 1;
  const std::size_t interleave = kAdpcmBlockBytes * (1 + (data[0] & 0x0F));
  decode_all(data + 1, size - 1, channels, interleave);
  encode_all(data + 1, size - 1);
  return 0;
}
