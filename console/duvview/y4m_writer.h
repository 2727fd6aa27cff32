// YUV4MPEG2 output: a stream header, then every picture as "FRAME" and its
// three planes.
#pragma once

#include "engine/engine_file.h"
#include "engine/video/duv_decoder.h"

// Writes the stream header for pictures of this size at rate_numerator /
// rate_denominator frames per second (25 when the denominator is 0: a DUV
// file does not record a rate).
EngineResult y4m_write_header(EngineFile* file, std::uint32_t width, std::uint32_t height,
                              int chroma_422, std::uint32_t rate_numerator,
                              std::uint32_t rate_denominator);
// Writes the visible rows of one picture of the size given to the header.
EngineResult y4m_write_frame(EngineFile* file, const DuvPicture& picture);
