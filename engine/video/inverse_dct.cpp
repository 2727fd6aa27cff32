#include "engine/video/inverse_dct.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// cos(k * pi / 16) for k = 0..8, written out so that no library cosine can
// change the result.
constexpr double kCosine[9] = {1.0,
                               0.9807852804032304,
                               0.9238795325112867,
                               0.8314696123025452,
                               0.7071067811865476,
                               0.5555702330196023,
                               0.38268343236508984,
                               0.19509032201612833,
                               0.0};

// cos(m * pi / 16) for any m >= 0.
constexpr double cosine_sixteenth(int m) {
  m %= 32;
  if (m > 16)
    m = 32 - m;
  return m <= 8 ? kCosine[m] : -kCosine[16 - m];
}

using Basis = std::array<std::array<double, 8>, 8>;

// basis[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16), C(0) = 1 / sqrt(2), else 1.
constexpr Basis make_basis() {
  Basis b{};
  for (int u = 0; u < 8; ++u)
    for (int x = 0; x < 8; ++x)
      b[u][x] = 0.5 * (u == 0 ? kCosine[4] : cosine_sixteenth((2 * x + 1) * u));
  return b;
}

constexpr Basis kBasis = make_basis();

using Block = double[8][8];

// One-dimensional inverse transform of eight points, x[n] = sum over k of
// kBasis[k][n] * f(k), split into even and odd frequencies
// (cos((2(7-n)+1)k pi/16) is (-1)^k cos((2n+1)k pi/16)), which needs a third
// of the products. Frequencies from K on are known to be zero and left out:
// a zero product added to a sum never changes it, so every K gives the bits
// of the full transform. F(k) reads frequency k, Put(n, value) stores x[n].
template <int K, class F, class Put> inline void transform_points(F f, Put put) {
  constexpr double c0 = kBasis[0][0];
  auto term = [&](int k, int n) { return k < K ? kBasis[k][n] * f(k) : 0.0; };
  double ee0 = c0 * f(0);
  double ee1 = ee0;
  double eo0 = 0.0;
  double eo1 = 0.0;
  if constexpr (K > 4) {
    ee0 += term(4, 0);
    ee1 += term(4, 1);
  }
  if constexpr (K > 2) {
    eo0 = term(2, 0);
    eo1 = term(2, 1);
  }
  if constexpr (K > 6) {
    eo0 += term(6, 0);
    eo1 += term(6, 1);
  }
  const double even[4] = {ee0 + eo0, ee1 + eo1, ee1 - eo1, ee0 - eo0};
  for (int n = 0; n < 4; ++n) {
    double odd = 0.0;
    if constexpr (K > 1)
      odd = term(1, n);
    if constexpr (K > 3)
      odd += term(3, n);
    if constexpr (K > 5)
      odd += term(5, n);
    if constexpr (K > 7)
      odd += term(7, n);
    put(n, even[n] + odd);
    put(7 - n, even[n] - odd);
  }
}

// The columns of rows[k][c] (k = vertical frequency) into out[y][c]: the
// sums of transform_points, in the same order, with the columns as the
// innermost loop so that they are computed side by side.
template <int K> void transform_columns(const Block& rows, Block& out) {
  constexpr double c0 = kBasis[0][0];
  double even[4][8];
  for (int c = 0; c < 8; ++c) {
    double ee0 = c0 * rows[0][c];
    double ee1 = ee0;
    double eo0 = 0.0;
    double eo1 = 0.0;
    if constexpr (K > 4) {
      ee0 += kBasis[4][0] * rows[4][c];
      ee1 += kBasis[4][1] * rows[4][c];
    }
    if constexpr (K > 2) {
      eo0 = kBasis[2][0] * rows[2][c];
      eo1 = kBasis[2][1] * rows[2][c];
    }
    if constexpr (K > 6) {
      eo0 += kBasis[6][0] * rows[6][c];
      eo1 += kBasis[6][1] * rows[6][c];
    }
    even[0][c] = ee0 + eo0;
    even[1][c] = ee1 + eo1;
    even[2][c] = ee1 - eo1;
    even[3][c] = ee0 - eo0;
  }
  for (int n = 0; n < 4; ++n)
    for (int c = 0; c < 8; ++c) {
      double odd = 0.0;
      if constexpr (K > 1)
        odd = kBasis[1][n] * rows[1][c];
      if constexpr (K > 3)
        odd += kBasis[3][n] * rows[3][c];
      if constexpr (K > 5)
        odd += kBasis[5][n] * rows[5][c];
      if constexpr (K > 7)
        odd += kBasis[7][n] * rows[7][c];
      out[n][c] = even[n][c] + odd;
      out[7 - n][c] = even[n][c] - odd;
    }
}

// One row of coefficients horizontally into r; false (and nothing stored)
// when the row is all zero.
bool transform_row(const std::int32_t* row, double* r) {
  auto f = [&](int k) { return static_cast<double>(row[k]); };
  auto put = [&](int n, double value) { r[n] = value; };
  if ((row[4] | row[5] | row[6] | row[7]) != 0) {
    transform_points<8>(f, put);
  } else if ((row[2] | row[3]) != 0) {
    transform_points<4>(f, put);
  } else if (row[1] != 0) {
    transform_points<2>(f, put);
  } else {
    if (row[0] == 0)
      return false;
    transform_points<1>(f, put);
  }
  return true;
}

// The samples of a unit coefficient at the highest frequencies (row 7,
// column 7).
constexpr Basis make_corner() {
  Basis b{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      b[y][x] = kBasis[7][y] * kBasis[7][x];
  return b;
}
constexpr Basis kCorner = make_corner();

// The first 63 coefficients (the last counts as zero) in double precision,
// out[y][x]: each row horizontally, then the columns.
void transform_rows_and_columns(const std::int32_t* in, Block& out) {
  std::int32_t last_row[8];
  std::copy(in + 56, in + 63, last_row);
  last_row[7] = 0;
  Block rows;
  int used_rows = 0; // rows up to the last one with a coefficient
  for (int v = 0; v < 8; ++v) {
    if (transform_row(v < 7 ? in + v * 8 : last_row, rows[v]))
      used_rows = v + 1;
    else
      std::fill(rows[v], rows[v] + 8, 0.0);
  }
  if (used_rows <= 1)
    transform_columns<1>(rows, out);
  else if (used_rows <= 2)
    transform_columns<2>(rows, out);
  else if (used_rows <= 4)
    transform_columns<4>(rows, out);
  else
    transform_columns<8>(rows, out);
}

// Nearest integer, halves rounded up. |value| stays far below the offset for
// coefficients within -2048..2047.
inline int round_sample(double value) {
  constexpr double kOffset = 65536.0;
  return static_cast<int>(value + (kOffset + 0.5)) - static_cast<int>(kOffset);
}

inline int clamp(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

// The 64 samples rounded, in raster order; true when all of them are
// samples[0]. The last coefficient is added apart at the end: MPEG-2
// mismatch control makes it nonzero in most blocks, whose other coefficients
// are often confined to low frequencies or to the first alone.
bool transform(const std::int32_t* in, std::int32_t* samples) {
  std::int32_t middle = 0; // every coefficient but the first and the last
  for (int i = 1; i < 63; ++i)
    middle |= in[i];
  const double corner = in[63];
  const double* corners = &kCorner[0][0];
  if (middle == 0) {
    // What the passes give for a lone first coefficient: a constant. A last
    // coefficient of -1..1 adds less than 0.2406 to any sample, so a constant
    // within 0.25 of an integer rounds to that integer everywhere.
    const double value = kBasis[0][0] * (kBasis[0][0] * in[0]);
    const int rounded = round_sample(value);
    if (in[63] >= -1 && in[63] <= 1 && value - rounded < 0.25 && rounded - value < 0.25) {
      std::fill(samples, samples + 64, rounded);
      return true;
    }
    for (int i = 0; i < 64; ++i)
      samples[i] = round_sample(value + corners[i] * corner);
    return false;
  }
  Block out;
  transform_rows_and_columns(in, out);
  const double* flat = &out[0][0];
  for (int i = 0; i < 64; ++i)
    samples[i] = round_sample(flat[i] + corners[i] * corner);
  return false;
}

} // namespace

void inverse_dct(const std::int32_t coefficients[64], std::int32_t samples[64]) {
  transform(coefficients, samples);
  for (int i = 0; i < 64; ++i)
    samples[i] = clamp(samples[i], -256, 255);
}

void inverse_dct_put(const std::int32_t coefficients[64], std::uint8_t* pixels,
                     std::ptrdiff_t stride) {
  alignas(16) std::int32_t samples[64];
  if (transform(coefficients, samples)) {
    const auto value = static_cast<std::uint8_t>(clamp(samples[0], 0, 255));
    for (int y = 0; y < 8; ++y)
      std::memset(pixels + y * stride, value, 8);
    return;
  }
  for (int y = 0; y < 8; ++y) {
    const std::int32_t* row = samples + y * 8;
    std::uint8_t* out = pixels + y * stride;
#if defined(__SSE2__)
    // Saturating packs to 16 and then 8 bits clamp exactly to 0..255.
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(row + 4));
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
#else
    for (int x = 0; x < 8; ++x)
      out[x] = static_cast<std::uint8_t>(clamp(row[x], 0, 255));
#endif
  }
}
