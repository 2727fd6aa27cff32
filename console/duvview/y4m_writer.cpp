/*
 * Writes pictures as a YUV4MPEG2 stream: y4m_write_header has to run once, before the first
 * y4m_write_frame.
 */
#include "console/duvview/y4m_writer.h"

#include <cstdio>

EngineResult y4m_write_header(EngineFile* file, std::uint32_t width, std::uint32_t height,
                              int chroma_422, std::uint32_t rate_numerator,
                              std::uint32_t rate_denominator) {
  if (rate_denominator == 0) {
    rate_numerator = 25;
    rate_denominator = 1;
  }
  char header[96];
  // With four ten-digit numbers the line is 72 characters long, so it fits the buffer whole and n
  // is its true length.
  int n = std::snprintf(header, sizeof header, "YUV4MPEG2 W%u H%u F%u:%u A1:1 C%s\n", width, height,
                        rate_numerator, rate_denominator, chroma_422 ? "422" : "420mpeg2");
  return file_write_all(file, header, static_cast<std::size_t>(n));
}

EngineResult y4m_write_frame(EngineFile* file, const DuvPicture& picture) {
  EngineResult r = file_write_all(file, "FRAME\n", 6);
  // Rows are taken as packed at the visible width: 640 by 480 with 320 by 240 chroma gives 307200,
  // 76800 and 76800 bytes.
  const std::size_t sizes[3] = {std::size_t{picture.width} * picture.height,
                                std::size_t{picture.chroma_width} * picture.chroma_height,
                                std::size_t{picture.chroma_width} * picture.chroma_height};
  for (int i = 0; i < 3 && r >= 0; ++i)
    r = file_write_all(file, picture.planes[i].data(), sizes[i]);
  return r;
}
