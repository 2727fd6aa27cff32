// 8x8 inverse discrete cosine transform of MPEG video, computed in double
// precision as a separable sum of the cosine basis (the reference form of
// IEEE 1180), then rounded to the nearest integer. The same input gives the
// same output bytes on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

// Coefficients in raster order (row = vertical frequency); every value must be
// within -2048..2047. Gives the 64 samples rounded and clamped to -256..255.
void inverse_dct(const std::int32_t coefficients[64], std::int32_t samples[64]);

// Same transform for an intra block: the samples rounded and clamped to
// 0..255 are stored as 8 rows of 8 bytes, row r at pixels + r * stride.
void inverse_dct_put(const std::int32_t coefficients[64], std::uint8_t* pixels,
                     std::ptrdiff_t stride);
