/*
 * Turns a planar picture into packed RGB, row by row. Two neighbouring luma samples share the
 * chroma sample at half their column, and the ratio of the plane heights tells how many luma rows
 * share a chroma row.
 */
#include "engine/video/duv_picture_rgb.h"

#include <algorithm>

namespace {

inline std::uint8_t clamp_byte(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

std::vector<std::uint8_t> picture_to_rgb(const DuvPicture& picture) {
  std::vector<std::uint8_t> rgb(std::size_t{picture.width} * picture.height * 3);
  std::uint32_t chroma_rows = picture.height / picture.chroma_height;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* luma = picture.planes[0].data() + std::size_t{y} * picture.width;
    std::size_t chroma_row = std::size_t{y / chroma_rows} * picture.chroma_width;
    const std::uint8_t* cb = picture.planes[1].data() + chroma_row;
    const std::uint8_t* cr = picture.planes[2].data() + chroma_row;
    std::uint8_t* out = rgb.data() + std::size_t{y} * picture.width * 3;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      // The factors are scaled by 256, and adding 128 before the shift by 8 rounds: luma 235 with
      // neutral chroma gives (298 * 219 + 128) >> 8 = 255.
      int c = 298 * (luma[x] - 16);
      int d = cb[x / 2] - 128;
      int e = cr[x / 2] - 128;
      out[3 * x] = clamp_byte((c + 409 * e + 128) >> 8);
      out[3 * x + 1] = clamp_byte((c - 100 * d - 208 * e + 128) >> 8);
      out[3 * x + 2] = clamp_byte((c + 516 * d + 128) >> 8);
    }
  }
  return rgb;
}
