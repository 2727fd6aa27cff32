// YUV4MPEG2 output: a stream header, then every picture as "FRAME" and its
// three planes.
#pragma once

#include "engine/engine_file.h"
#include "engine/video/duv_decoder.h"

// Writes the stream header for pictures of this size (25 frames per second:
// the DUV file does not record a rate).
EngineResult y4m_write_header(EngineFile* file, std::uint32_t width, std::uint32_t height,
                              int chroma_422);
// Writes the visible rows of one picture of the size given to the header.
EngineResult y4m_write_frame(EngineFile* file, const DuvPicture& picture);
