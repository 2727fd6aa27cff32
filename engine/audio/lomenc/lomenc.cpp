/*
 * Encodes one ADPCM channel stream at a time over a single shared encoder history, so blocks of
 * two channels must not be mixed and each channel needs its own start call.
 */
#include "engine/audio/lomenc/lomenc.h"

#include <cstring>

#include "player/codec/adpcm.h"

namespace {

// The history of the one channel stream being encoded.
AdpcmEncoderState channel_state;

} // namespace

extern "C" {

int lomenc_start(int) {
  channel_state = AdpcmEncoderState{};
  return 0;
}

int lomenc_encode_block(const std::int16_t* samples, std::uint8_t* block, int last) {
  adpcm_encode_block(samples, 1, &channel_state, last != 0 ? ADPCM_FLAG_END : 0, block);
  return 0;
}

int lomenc_finish(std::uint8_t* block) {
  std::memcpy(block, adpcm_terminator_block, kAdpcmBlockBytes);
  return 0;
}
}
