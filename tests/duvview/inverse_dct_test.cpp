// The inverse DCT against the IEEE 1180 accuracy procedure: random blocks
// from the procedure's generator, transformed forward and back by a direct
// double-precision reference, compared with the limits of the standard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/video/inverse_dct.h"

namespace {

// The procedure's generator: an integer in -low..high.
class Ieee1180Random {
public:
  int next(int low, int high) {
    state_ = state_ * 1103515245u + 12345u;
    const double x = static_cast<double>(state_ & 0x7FFFFFFEu) / 2147483647.0;
    return static_cast<int>(x * (low + high + 1)) - low;
  }

private:
  std::uint32_t state_ = 1;
};

// cos((2x + 1) u pi / 16) scaled by C(u) / 2, straight from the definition.
double basis(int u, int x) {
  const double pi = 3.14159265358979323846;
  const double c = u == 0 ? std::sqrt(0.5) : 1.0;
  return 0.5 * c * std::cos((2 * x + 1) * u * pi / 16.0);
}

struct Tables {
  double b[8][8];
  Tables() {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        b[u][x] = basis(u, x);
  }
};
const Tables kTables;

int clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// The cosine product linking frequency f (v * 8 + u) and sample s (y * 8 + x).
double weight(int f, int s) { return kTables.b[f % 8][s % 8] * kTables.b[f / 8][s / 8]; }

// out[i] = sum over j of the weight of (i, j) (forward) or (j, i) (inverse)
// times in[j], as a direct double sum, rounded and clamped to low..high.
template <class In, class Out>
void reference_transform(const In* in, Out* out, bool forward, int low, int high) {
  for (int i = 0; i < 64; ++i) {
    double sum = 0;
    for (int j = 0; j < 64; ++j)
      sum += (forward ? weight(i, j) : weight(j, i)) * in[j];
    out[i] = clamp(static_cast<int>(std::floor(sum + 0.5)), low, high);
  }
}

// Forward DCT, rounded and clamped to -2048..2047.
void reference_forward(const int in[64], std::int32_t out[64]) {
  reference_transform(in, out, true, -2048, 2047);
}

// Inverse DCT, rounded and clamped to -256..255.
void reference_inverse(const std::int32_t in[64], int out[64]) {
  reference_transform(in, out, false, -256, 255);
}

struct RangeCase {
  const char* name;
  int low;
  int high;
  int sign;
};

class Ieee1180 : public testing::TestWithParam<RangeCase> {};

TEST_P(Ieee1180, MeetsTheAccuracyLimits) {
  const RangeCase c = GetParam();
  constexpr int kBlocks = 10000;
  Ieee1180Random random;
  long long error_sum[64] = {};
  long long square_sum[64] = {};
  int peak = 0;
  for (int n = 0; n < kBlocks; ++n) {
    int block[64];
    for (int& v : block)
      v = random.next(c.low, c.high) * c.sign;
    std::int32_t coefficients[64];
    reference_forward(block, coefficients);
    int expected[64];
    reference_inverse(coefficients, expected);
    std::int32_t actual[64];
    inverse_dct(coefficients, actual);
    for (int i = 0; i < 64; ++i) {
      const int e = actual[i] - expected[i];
      error_sum[i] += e;
      square_sum[i] += e * e;
      peak = std::max(peak, std::abs(e));
    }
  }
  long long total_error = 0;
  long long total_square = 0;
  for (int i = 0; i < 64; ++i) {
    EXPECT_LE(static_cast<double>(square_sum[i]) / kBlocks, 0.06) << "sample " << i;
    EXPECT_LE(std::abs(static_cast<double>(error_sum[i])) / kBlocks, 0.015) << "sample " << i;
    total_error += error_sum[i];
    total_square += square_sum[i];
  }
  EXPECT_LE(peak, 1);
  EXPECT_LE(static_cast<double>(total_square) / (64.0 * kBlocks), 0.02);
  EXPECT_LE(std::abs(static_cast<double>(total_error)) / (64.0 * kBlocks), 0.0015);
}

// The procedure's three input ranges, each with both signs.
const RangeCase kRanges[] = {
    {"L256_H255", 256, 255, 1}, {"L256_H255_negated", 256, 255, -1},
    {"L5_H5", 5, 5, 1},         {"L5_H5_negated", 5, 5, -1},
    {"L300_H300", 300, 300, 1}, {"L300_H300_negated", 300, 300, -1},
};
INSTANTIATE_TEST_SUITE_P(Ranges, Ieee1180, testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InverseDct, ZeroBlockGivesZeroSamples) {
  const std::int32_t zero[64] = {};
  std::int32_t out[64];
  inverse_dct(zero, out);
  for (int v : out)
    EXPECT_EQ(v, 0);
}

// Blocks of a first coefficient alone, or with the last one as MPEG-2
// mismatch control sets it, stay within one of the reference everywhere.
TEST(InverseDct, LoneFirstCoefficientWithOrWithoutTheLast) {
  for (int first = -2048; first < 2048; ++first)
    for (int last : {-1, 0, 1}) {
      std::int32_t coefficients[64] = {};
      coefficients[0] = first;
      coefficients[63] = last;
      int expected[64];
      reference_inverse(coefficients, expected);
      std::int32_t actual[64];
      inverse_dct(coefficients, actual);
      for (int i = 0; i < 64; ++i)
        ASSERT_LE(std::abs(actual[i] - expected[i]), 1) << first << " " << last << " at " << i;
      if (last == 0 && first % 8 != 4 && first % 8 != -4) { // no halves to round
        for (int i = 0; i < 64; ++i)
          ASSERT_EQ(actual[i], clamp(static_cast<int>(std::floor(first / 8.0 + 0.5)), -256, 255));
      }
    }
}

// Blocks whose coefficients stay within the first k rows and columns (as
// most blocks of real pictures do), with a last coefficient of -1..1.
TEST(InverseDct, LowFrequencyBlocksStayWithinOneOfTheReference) {
  Ieee1180Random random;
  for (int k : {1, 2, 3, 4, 5, 8})
    for (int n = 0; n < 2000; ++n) {
      std::int32_t coefficients[64] = {};
      for (int v = 0; v < k; ++v)
        for (int u = 0; u < k; ++u)
          coefficients[v * 8 + u] = random.next(300, 300) * (n % 4 == 0 ? 6 : 1);
      coefficients[63] = random.next(1, 1);
      int expected[64];
      reference_inverse(coefficients, expected);
      std::int32_t actual[64];
      inverse_dct(coefficients, actual);
      for (int i = 0; i < 64; ++i)
        ASSERT_LE(std::abs(actual[i] - expected[i]), 1) << "k " << k << " block " << n;
    }
}

// The pixel form is the sample form clamped to 0..255, at any row stride.
TEST(InverseDct, PixelsAreSamplesClampedToBytes) {
  Ieee1180Random random;
  for (int n = 0; n < 200; ++n) {
    std::int32_t coefficients[64];
    for (auto& v : coefficients)
      v = random.next(300, 300) * (n % 8 == 0 ? 6 : 1);
    std::int32_t samples[64];
    inverse_dct(coefficients, samples);
    std::uint8_t pixels[8 * 24];
    inverse_dct_put(coefficients, pixels, 24);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(pixels[y * 24 + x], clamp(samples[y * 8 + x], 0, 255));
  }
}

} // namespace
