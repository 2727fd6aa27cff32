// The checks the parameter fields run after their ranges: a LOM file is mono;
// an ADPCM interleave is made of whole 16-byte blocks; every interleave holds
// whole samples, and a stereo interleave is at most 0x100000 bytes. Each check shows its message
// through show_error_box and returns false to refuse.
#pragma once

#include "player/formats/file_params.h"

bool validate_lom_mono(const FileParams& params);
bool validate_interleave(const FileParams& params);
// A RAW input's offset must lie inside the file.
bool validate_header_skip(const FileParams& params);
