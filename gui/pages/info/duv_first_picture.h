// The first picture of a DUV file as RGB, decoded as duvview decodes it
// (4:2:0 or 4:2:2, as the frame shows), for the Info page to show beside the file's report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/result.h"

struct RgbPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb; // 3 bytes a pixel, row after row
};

// 0 with the picture; RESULT_END_OF_FILE for a file without frames; else the
// decoder's error, with its account of the bad data (taken out of the
// pending error text) in detail.
EngineResult read_first_duv_picture(const char* path, RgbPicture* picture, std::string* detail);
