// Counting the pictures of an MPEG video elementary stream without decoding
// them: one pass over its bytes for picture start codes (00 00 01 00).
#pragma once

#include <cstdint>

#include "engine/result.h"
#include "engine/video/duv_decoder.h"

// Reads the source to its end and counts its picture start codes. A last
// picture the stream ends inside counts (as ffprobe counts it); its decoder
// then fails there. 0, or the source's read error.
EngineResult count_picture_start_codes(DuvByteSource source, void* user, std::int64_t* count);
