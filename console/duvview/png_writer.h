// PNG output of one decoded picture, converted to 8-bit RGB.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine_file.h"
#include "engine/video/duv_decoder.h"

// The picture as RGB bytes, row after row: studio-range ITU-R BT.601 colours,
// each chroma sample repeated over the pixels it covers.
std::vector<std::uint8_t> picture_to_rgb(const DuvPicture& picture);

// Writes the picture as an 8-bit RGB PNG (no interlacing) through the file.
// ERR_OPERATION_FAILED when libpng refuses; file errors as they come.
EngineResult png_write_picture(EngineFile* file, const DuvPicture& picture);
