// PNG output of one decoded picture, converted to 8-bit RGB (duv_picture_rgb.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine_file.h"
#include "engine/video/duv_decoder.h"

// Writes the picture as an 8-bit RGB PNG (no interlacing) through the file.
// ERR_OPERATION_FAILED when libpng refuses; file errors as they come.
EngineResult png_write_picture(EngineFile* file, const DuvPicture& picture);
