// lomenc: the block encoder behind the ADS encoder's ADPCM path. One channel
// stream is encoded at a time, through three calls in this order:
//   lomenc_start(1)                      once, just before the channel's first block;
//                                        resets the encoder state
//   lomenc_encode_block(samples, out, last)  once per 28 samples; last is 1 for the
//                                        channel's last block, else 0
//   lomenc_finish(out)                   once at the end of the channel stream
// Each call that takes an output fills exactly 16 bytes with one block; the
// library writes nothing else. Results are always 0 and need not be examined.
#pragma once

#include <cstdint>

#if defined(LOMENC_BUILD)
#define LOMENC_API __attribute__((visibility("default")))
#else
#define LOMENC_API
#endif

extern "C" {

// Starts a channel stream: the encoder history is cleared. mode is 1.
LOMENC_API int lomenc_start(int mode);
// Encodes 28 signed 16-bit samples into one 16-byte block whose flag byte is
// 0x01 when last is nonzero, else 0x00.
LOMENC_API int lomenc_encode_block(const std::int16_t* samples, std::uint8_t* block, int last);
// Writes the closing block of the channel stream: the terminator block.
LOMENC_API int lomenc_finish(std::uint8_t* block);
}
