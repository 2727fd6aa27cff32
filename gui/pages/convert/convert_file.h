// One file of a DUV Convert batch: MPEG video, or the first video stream of a
// ZMS program stream, into <base name>.duv in the output folder.
#pragma once

#include <string>

// 0: MPEG video elementary stream; 1: ZMS program stream.
enum class ConvertInputKind { mpeg_video = 0, zms = 1 };

inline constexpr char kDuvExtension[] = ".duv";

// Converts one input; false after its failure was reported (on the output
// path for the output's failures, on the input for the input's). A file
// whose first bytes show the other kind than the chosen one is refused
// before any output is made, with the kind to choose.
bool convert_file(const std::string& input, ConvertInputKind kind, int overwrite);
