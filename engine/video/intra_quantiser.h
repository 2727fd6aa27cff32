// The intra quantiser matrices of MPEG video and the scans that order the
// coefficients of a block, and the requantisation that carries a stream
// coded with its own intra matrices over to the default one, the only
// matrix a DUV stream knows: each AC level becomes level x stream weight /
// default weight at its position, rounded to nearest and clipped to the
// levels the stream's escapes can hold; DC values and the quantiser scale
// stay as they are.
#pragma once

#include <cstdint>

// Inverse scans: scan position -> raster position.
inline constexpr std::uint8_t kZigzagScan[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
inline constexpr std::uint8_t kAlternateScan[64] = {
    0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
    4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
    52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};

// The default intra quantiser matrix of MPEG video, in raster order.
inline constexpr std::uint8_t kDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// The intra matrices in force, in raster order: luminance and chrominance.
struct IntraMatrices {
  std::uint8_t weights[2][64];
};

// Both matrices set to the default one.
void intra_matrices_default(IntraMatrices* m);
// Sets the matrix of kind 0 (luminance) or 1 (chrominance) from the 64
// values as a stream carries them (in zigzag order).
void intra_matrices_load(IntraMatrices* m, int kind, const std::uint8_t coded[64]);
// Whether every block of a picture in this chroma format is quantised with
// the default matrix (4:2:0 chrominance uses the luminance matrix).
bool intra_matrices_are_default(const IntraMatrices& m, std::uint32_t chroma_format);

// The weights of one picture by scan position: the stream's and the
// default's, for luminance and chrominance blocks.
struct IntraRequantiser {
  std::uint8_t stream[2][64];
  std::uint8_t standard[64];
  int largest_level; // 255 for MPEG-1 escapes, else 2047
};

void intra_requantiser_set(IntraRequantiser* q, const IntraMatrices& m, std::uint32_t chroma_format,
                           bool alternate_scan, bool mpeg1);
// The level of the AC coefficient at scan position 1..63 of a block of the
// colour component (0 = Y) carried over to the default matrix; 0 when it
// rounds away.
int intra_requantise(const IntraRequantiser& q, int component, int position, int level);
