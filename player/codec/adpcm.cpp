#include "player/codec/adpcm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kFilterCount = 5;
constexpr std::size_t kStereoGroupBytes = 2 * kAdpcmBlockPcmBytes; // 28 frames

// Decoder coefficients: c1 weighs the previous value, c2 the one before it.
constexpr double kDecodeFilters[kFilterCount][2] = {
    {0.0, 0.0}, {0.9375, 0.0}, {1.796875, -0.8125}, {1.53125, -0.859375}, {1.90625, -0.9375}};
// Encoder coefficients, the decoder's with the opposite sign.
constexpr double kEncodeFilters[kFilterCount][2] = {
    {0.0, 0.0}, {-0.9375, 0.0}, {-1.796875, 0.8125}, {-1.53125, 0.859375}, {-1.90625, 0.9375}};

constexpr double kClipHigh = 30719.0;
constexpr double kClipLow = -30720.0;

// Clamped as integers (every 16-bit value is exact in a double), so the
// clamp needs no branch.
double clip_sample(std::int16_t sample) {
  constexpr int kLow = static_cast<int>(kClipLow);
  constexpr int kHigh = static_cast<int>(kClipHigh);
  return static_cast<double>(std::clamp(static_cast<int>(sample), kLow, kHigh));
}

// Truncation toward zero; values beyond the 32-bit range saturate.
std::int32_t truncate_to_int32(double value) {
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::clamp(value, kLow, kHigh));
}

// The code (-8..7) placed in the top bits of a 16-bit value, shifted right.
int code_value(int code, int shift) {
  auto top = static_cast<std::int16_t>(static_cast<std::uint16_t>(code << 12));
  return top >> shift;
}

int block_code(const std::uint8_t* block, std::size_t k) {
  int nibble = (block[2 + k / 2] >> (k % 2 == 0 ? 0 : 4)) & 0x0F;
  return nibble >= 8 ? nibble - 16 : nibble;
}

// Decodes count blocks of one channel, counting blocks until the first terminator.
std::size_t decode_half(const std::uint8_t* blocks, std::size_t count, AdpcmDecoderState* state,
                        std::int16_t* output, std::size_t stride) {
  std::size_t counted = 0;
  bool terminated = false;
  for (std::size_t j = 0; j < count; ++j) {
    int got = adpcm_decode_block(blocks + kAdpcmBlockBytes * j, state,
                                 output + kAdpcmBlockSamples * stride * j, stride);
    if (got == 0)
      terminated = true;
    else if (!terminated)
      ++counted;
  }
  return counted;
}

struct FilterChoice {
  int filter;
  double peak;
};

// Two doubles processed side by side; every lane does the scalar operations
// in the scalar order, so the results are those of the scalar code.
using Pair = double __attribute__((vector_size(16)));
using PairBits = std::int64_t __attribute__((vector_size(16)));

Pair load_pair(const double* at) {
  Pair v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

Pair splat(double value) { return Pair{value, value}; }

Pair abs_pair(Pair v) {
  constexpr PairBits kMagnitude = {0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF};
  return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v) & kMagnitude);
}

// Magnitudes are never NaN, and equal ones are equal bit for bit (no -0).
Pair max_pair(Pair a, Pair b) { return a > b ? a : b; }

double max_lane(Pair v) { return std::max(v[0], v[1]); }

// The residuals of one filter over the history h (a2, a1, x0 .. x27). A zero
// coefficient adds a product of ±0, which leaves the sum as it is (no
// clipped sample is -0), so it is left out.
void filter_residuals(const double* h, int filter, double* residual) {
  const double f0 = kEncodeFilters[filter][0];
  const double f1 = kEncodeFilters[filter][1];
  if (f0 == 0.0) {
    std::copy_n(h + 2, kAdpcmBlockSamples, residual);
  } else if (f1 == 0.0) {
    for (std::size_t k = 0; k < kAdpcmBlockSamples; ++k)
      residual[k] = h[k + 2] + h[k + 1] * f0;
  } else {
    for (std::size_t k = 0; k < kAdpcmBlockSamples; ++k)
      residual[k] = h[k + 2] + h[k + 1] * f0 + h[k] * f1;
  }
}

// The largest residual magnitude of every filter over the history h, all in
// one pass, two samples at a time. Each residual is formed as in
// filter_residuals; the maximum is exact in any order.
void filter_peaks(const double* h, double peaks[kFilterCount]) {
  Pair c0[kFilterCount];
  Pair c1[kFilterCount];
  for (int j = 0; j < kFilterCount; ++j) {
    c0[j] = splat(kEncodeFilters[j][0]);
    c1[j] = splat(kEncodeFilters[j][1]);
  }
  Pair peak[kFilterCount] = {};
  for (std::size_t k = 0; k < kAdpcmBlockSamples; k += 2) {
    const Pair x0 = load_pair(h + k + 2);
    const Pair x1 = load_pair(h + k + 1);
    const Pair x2 = load_pair(h + k);
    peak[0] = max_pair(peak[0], abs_pair(x0));
    peak[1] = max_pair(peak[1], abs_pair(x0 + x1 * c0[1]));
    for (int j = 2; j < kFilterCount; ++j)
      peak[j] = max_pair(peak[j], abs_pair(x0 + x1 * c0[j] + x2 * c1[j]));
  }
  for (int j = 0; j < kFilterCount; ++j)
    peaks[j] = max_lane(peak[j]);
}

// Picks the filter by trying them in order on the clipped samples. Ties keep
// the lower filter; a peak of 7 or less stops the search with filter 0.
FilterChoice choose_filter(const double* h) {
  double peaks[kFilterCount];
  filter_peaks(h, peaks);
  FilterChoice choice{0, 1e10};
  for (int j = 0; j < kFilterCount; ++j) {
    if (peaks[j] < choice.peak)
      choice = {j, peaks[j]};
    if (choice.peak <= 7.0) {
      choice.filter = 0;
      break;
    }
  }
  return choice;
}

// The largest shift (at most 12) that keeps the peak within the codes: the
// first mask that the peak, rounded up by an eighth of the mask, reaches.
// (Testing the mask's bit instead would miss a peak of 30,720, whose rounded
// value carries into the next bit, and halve a full-scale negative block.)
int choose_shift(double peak) {
  const int m = truncate_to_int32(peak);
  int mask = 0x4000;
  int shift = 0;
  while (shift < 12) {
    if (m + mask / 8 >= mask)
      break;
    ++shift;
    mask /= 2;
  }
  return shift;
}

// Quantizes the chosen filter's residuals with error feedback into 28 codes;
// the last two errors carry over in the state. The loop runs on values
// scaled by 2^shift: scaling by a power of two is exact and commutes with
// every rounding, so the codes and errors are those of the unscaled
// arithmetic, with one multiplication less on the path from one error to the
// next. The errors stay bounded (the feedback filters are stable), so the
// scaled value always fits 64 bits.
void quantize_block(const double* residual, int filter, int shift, AdpcmEncoderState& state,
                    std::uint8_t* codes) {
  const double f0 = kEncodeFilters[filter][0];
  const double f1 = kEncodeFilters[filter][1];
  const double scale = static_cast<double>(1 << shift);
  const std::int64_t kept = ~((std::int64_t{1} << shift) - 1); // (q >> shift) << shift
  double e1 = state.e1 * scale;                                // locals: codes may alias the state
  double e2 = state.e2 * scale;
  for (std::size_t k = 0; k < kAdpcmBlockSamples; ++k) {
    const double s0 = residual[k] * scale + e1 * f0 + e2 * f1;
    std::int64_t q = (static_cast<std::int64_t>(s0) + 0x800) & ~std::int64_t{0xFFF};
    // Rarely out of range: a branch keeps the clamp off the path from one
    // error to the next. Within range q is a multiple of 4096 and the
    // shift at most 12, so only the clamped top value loses low bits.
    if (__builtin_expect(q > 32767 || q < -32768, 0))
      q = q > 32767 ? 32767 & kept : -32768;
    codes[k] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(q) >> 12) & 0x0F);
    e2 = e1;
    e1 = static_cast<double>(q) - s0;
  }
  state.e1 = e1 / scale;
  state.e2 = e2 / scale;
}

// Encodes the samples of one channel out of a group of staged little-endian
// PCM bytes; bytes past the staged ones count as zero.
void encode_group(const std::uint8_t* staged, std::size_t staged_bytes, std::size_t channels,
                  std::size_t channel, AdpcmEncoderState* state, std::uint8_t flag,
                  std::uint8_t* output) {
  std::uint8_t bytes[kStereoGroupBytes] = {};
  std::memcpy(bytes, staged, std::min(staged_bytes, kAdpcmBlockPcmBytes * channels));
  std::int16_t group[kAdpcmBlockSamples];
  for (std::size_t k = 0; k < kAdpcmBlockSamples; ++k) {
    const std::uint8_t* at = bytes + 2 * (k * channels + channel);
    group[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
  }
  adpcm_encode_block(group, 1, state, flag, output);
}

} // namespace

const std::uint8_t adpcm_terminator_block[kAdpcmBlockBytes] = {
    0x00, 0x07, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};

int adpcm_decode_block(const std::uint8_t* block, AdpcmDecoderState* state, std::int16_t* output,
                       std::size_t stride) {
  if (block[1] == ADPCM_FLAG_TERMINATOR)
    return 0;
  const int shift = block[0] & 0x0F;
  const int filter = block[0] >> 4;
  const double* c = kDecodeFilters[filter < kFilterCount ? filter : 0];
  AdpcmDecoderState s = *state; // kept local: the output may alias it
  for (std::size_t k = 0; k < kAdpcmBlockSamples; ++k) {
    const double v = (s.h2 * c[1] + s.h1 * c[0]) + code_value(block_code(block, k), shift);
    const auto rounded = static_cast<std::int64_t>(v + 0.5);
    output[k * stride] = static_cast<std::int16_t>(static_cast<std::uint16_t>(rounded));
    s.h2 = s.h1;
    s.h1 = v;
  }
  *state = s;
  return static_cast<int>(kAdpcmBlockSamples);
}

std::size_t adpcm_decode_chunk(const std::uint8_t* chunk, std::size_t chunk_size, int channels,
                               std::size_t interleave, AdpcmDecoderStates* states,
                               std::int16_t* output) {
  if (channels != 2)
    return kAdpcmBlockPcmBytes *
           decode_half(chunk, chunk_size / kAdpcmBlockBytes, &states->mono, output, 1);
  const std::size_t blocks = interleave / kAdpcmBlockBytes;
  const std::size_t left = decode_half(chunk, blocks, &states->left, output, 2);
  const std::size_t right = decode_half(chunk + interleave, blocks, &states->right, output + 1, 2);
  return kAdpcmBlockPcmBytes * (left + right);
}

void adpcm_encode_block(const std::int16_t* samples, std::size_t stride, AdpcmEncoderState* state,
                        std::uint8_t flag, std::uint8_t* output) {
  AdpcmEncoderState s = *state;     // kept local: the output may alias it
  double h[kAdpcmBlockSamples + 2]; // a2, a1, then the clipped samples
  h[0] = s.a2;
  h[1] = s.a1;
  for (std::size_t k = 0; k < kAdpcmBlockSamples; ++k)
    h[k + 2] = clip_sample(samples[k * stride]);
  const FilterChoice choice = choose_filter(h);
  s.a1 = h[kAdpcmBlockSamples + 1];
  s.a2 = h[kAdpcmBlockSamples];
  const int shift = choose_shift(choice.peak);
  double residual[kAdpcmBlockSamples];
  filter_residuals(h, choice.filter, residual);
  std::uint8_t codes[kAdpcmBlockSamples];
  quantize_block(residual, choice.filter, shift, s, codes);
  *state = s;

  output[0] = static_cast<std::uint8_t>(choice.filter * 16 + shift);
  output[1] = flag;
  for (std::size_t i = 0; i < kAdpcmBlockSamples / 2; ++i)
    output[2 + i] = static_cast<std::uint8_t>(codes[2 * i] | codes[2 * i + 1] << 4);
}

int adpcm_pack_mono(const std::uint8_t* staged, std::size_t staged_bytes, AdpcmEncoderState* state,
                    std::uint8_t* output, int extended_flagging, int* first_block_pending) {
  if (staged_bytes == 0) {
    std::memcpy(output, adpcm_terminator_block, kAdpcmBlockBytes);
    return 1;
  }
  std::uint8_t flag = staged_bytes < kAdpcmBlockPcmBytes ? ADPCM_FLAG_END : 0;
  if (extended_flagging && *first_block_pending) {
    flag |= ADPCM_FLAG_START;
    *first_block_pending = 0;
  }
  encode_group(staged, staged_bytes, 1, 0, state, flag, output);
  return 0;
}

int adpcm_pack_stereo(const std::uint8_t* staged, std::size_t staged_bytes, std::size_t interleave,
                      AdpcmEncoderStates* states, std::uint8_t* output, int extended_flagging,
                      int* first_block_pending) {
  std::uint8_t flag = extended_flagging ? ADPCM_FLAG_STEREO : 0;
  int terminated = 0;
  if (interleave < kAdpcmBlockBytes)
    return 0;
  std::size_t remaining = staged_bytes;
  for (std::size_t j = 0; j < interleave / kAdpcmBlockBytes; ++j) {
    std::uint8_t* left = output + kAdpcmBlockBytes * j;
    std::uint8_t* right = left + interleave;
    if (remaining > 0) {
      const std::uint8_t* group = staged + kStereoGroupBytes * j;
      const std::size_t group_bytes = std::min(remaining, kStereoGroupBytes);
      if (group_bytes < kStereoGroupBytes)
        flag = ADPCM_FLAG_END;
      const bool first = extended_flagging && *first_block_pending;
      if (first)
        flag |= ADPCM_FLAG_START;
      encode_group(group, group_bytes, 2, 0, &states->left, flag, left);
      encode_group(group, group_bytes, 2, 1, &states->right, flag, right);
      if (first) {
        flag &= static_cast<std::uint8_t>(~ADPCM_FLAG_START);
        *first_block_pending = 0;
      }
      remaining -= group_bytes;
    } else if (terminated == 0) {
      std::memcpy(left, adpcm_terminator_block, kAdpcmBlockBytes);
      std::memcpy(right, adpcm_terminator_block, kAdpcmBlockBytes);
      terminated = 1;
    } else {
      std::memset(left, 0, kAdpcmBlockBytes);
      std::memset(right, 0, kAdpcmBlockBytes);
    }
  }
  return terminated;
}
