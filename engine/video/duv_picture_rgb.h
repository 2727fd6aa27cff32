// A decoded DUV picture as 8-bit RGB, for the programs that show or save it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/video/duv_decoder.h"

// The picture as RGB bytes, row after row: studio-range ITU-R BT.601 colours,
// each chroma sample repeated over the pixels it covers.
std::vector<std::uint8_t> picture_to_rgb(const DuvPicture& picture);
