// The console's 4-bit ADPCM block codec. A block is 16 bytes holding 28
// samples of one channel: byte 0 = filter number x 16 + shift, byte 1 = flag
// byte, bytes 2..15 = 28 signed 4-bit codes, sample 2i in the low half of
// byte 2 + i and sample 2i + 1 in the high half. Prediction runs in IEEE
// double precision; every result is bit-exact on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kAdpcmBlockBytes = 16;
inline constexpr std::size_t kAdpcmBlockSamples = 28;
inline constexpr std::size_t kAdpcmBlockPcmBytes = 2 * kAdpcmBlockSamples;

// Flag byte values.
inline constexpr std::uint8_t ADPCM_FLAG_END = 0x01;        // last block, filled with zeros
inline constexpr std::uint8_t ADPCM_FLAG_STEREO = 0x02;     // block of a stereo stream
inline constexpr std::uint8_t ADPCM_FLAG_START = 0x04;      // first block (pair) of a file
inline constexpr std::uint8_t ADPCM_FLAG_TERMINATOR = 0x07; // the stream ends here

// The history of one decoded channel: the last two reconstructed values, unrounded.
struct AdpcmDecoderState {
  double h1;
  double h2;
};

// The history of one encoded channel: the last two clipped input samples of
// the previous block (for the filter choice) and the last two quantization errors.
struct AdpcmEncoderState {
  double a1;
  double a2;
  double e1;
  double e2;
};

// Decoder states of one stream: mono, left, right.
struct AdpcmDecoderStates {
  AdpcmDecoderState mono;
  AdpcmDecoderState left;
  AdpcmDecoderState right;
};

// Encoder states of one output: mono, left, right.
struct AdpcmEncoderStates {
  AdpcmEncoderState mono;
  AdpcmEncoderState left;
  AdpcmEncoderState right;
};

// The terminator block: 0x00, 0x07, then fourteen bytes 0x77.
extern const std::uint8_t adpcm_terminator_block[kAdpcmBlockBytes];

// Decodes one block into 28 samples stride apart; returns 28. A block whose
// flag byte is 7 returns 0 and leaves output and state alone. Filter numbers
// above 4 predict nothing (as filter 0).
int adpcm_decode_block(const std::uint8_t* block, AdpcmDecoderState* state, std::int16_t* output,
                       std::size_t stride);

// Decodes one chunk into interleaved 16-bit PCM and returns the PCM bytes
// that count. Mono (channels 1): the chunk's blocks in order with the mono
// state. Stereo: chunk = interleave bytes of left blocks then interleave
// bytes of right blocks; block j of each half fills frames 28j..28j+27.
// Blocks after a terminator in the same half are still decoded but no longer
// counted.
std::size_t adpcm_decode_chunk(const std::uint8_t* chunk, std::size_t chunk_size, int channels,
                               std::size_t interleave, AdpcmDecoderStates* states,
                               std::int16_t* output);

// Encodes 28 samples stride apart into one block with the given flag byte.
void adpcm_encode_block(const std::int16_t* samples, std::size_t stride, AdpcmEncoderState* state,
                        std::uint8_t flag, std::uint8_t* output);

// Encodes up to 28 staged mono samples, little-endian 16-bit PCM
// (staged_bytes 0..56), into one block:
// none staged gives the terminator block and returns 1; a short group is
// filled with zero samples and flagged ADPCM_FLAG_END. With extended
// flagging the first block of the file also carries ADPCM_FLAG_START.
// Returns 0 when a data block was written.
int adpcm_pack_mono(const std::uint8_t* staged, std::size_t staged_bytes, AdpcmEncoderState* state,
                    std::uint8_t* output, int extended_flagging, int* first_block_pending);

// Encodes staged interleaved stereo PCM into one chunk of 2 x interleave
// bytes (left blocks, then right blocks), 112 staged bytes per block pair.
// Pairs past the staged data get one terminator pair, then zero bytes.
// Returns 1 when a terminator pair was written, else 0; an interleave below
// 16 writes nothing.
int adpcm_pack_stereo(const std::uint8_t* staged, std::size_t staged_bytes, std::size_t interleave,
                      AdpcmEncoderStates* states, std::uint8_t* output, int extended_flagging,
                      int* first_block_pending);
