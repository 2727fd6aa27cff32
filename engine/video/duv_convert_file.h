// One MPEG video file, or the video stream of a ZMS program stream, converted
// into one DUV file, as every front end runs it: the checks before the
// output, create, attach, run and release. Each failure is reported on the
// file it concerns; the output takes its name only when the whole
// conversion succeeded.
#pragma once

#include "engine/result.h"

struct DuvConvertRequest {
  const char* input;
  bool program_stream; // a ZMS program stream, else an MPEG video stream
  int video_stream;    // of a program stream: 0 to 15, or kAnyVideoStream
  const char* output;
  int overwrite;
};

// 0 when the output was written, else a negative result after the failure
// was reported.
EngineResult duv_convert_file(const DuvConvertRequest& request);
