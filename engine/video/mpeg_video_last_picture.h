// Whether the last picture of an intra-only MPEG video stream that ends
// without its sequence end code is whole, judged by the DUV transcoder
// itself: it reads the sequence header in force and the last picture up to
// the file's end, as a conversion of the whole stream would end.
#pragma once

#include <cstdint>

#include "engine/engine_file.h"

// A run of bytes in the video file.
struct VideoByteSpan {
  std::uint64_t offset;
  std::uint64_t size;
};

// Feeds the transcoder the sequence header (with its extensions) at head,
// then the bytes from the picture start code at picture_offset to the end of
// the seekable file, into no output. 0 when the conversion would finish
// there, 1 when it would be refused (the picture is cut or broken), or the
// file's read error. Leaves no failure note behind.
EngineResult mpeg_video_last_picture_state(EngineFile* file, VideoByteSpan head,
                                           std::uint64_t picture_offset);
