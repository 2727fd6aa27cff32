// One WAV, AIFF or raw PCM file encoded into one ADS file, as every front
// end runs it: the checks before the output, create, attach, the caller's
// changes of the sample fields, the size check, run and release. Each
// failure is reported on the file it concerns; the output takes its name
// only when the whole encode succeeded.
#pragma once

#include "engine/audio/ads_encoder.h"

struct AdsEncodeRequest {
  const char* input;
  AudioInputKind kind;
  const char* output;
  int overwrite;
  int adpcm;
  // Changes the job after the input's header was read (sample format,
  // interleave, loop addresses); null for none. A negative result stops the
  // encode and is reported on the input.
  EngineResult (*edit)(const void* user, AdsEncoder* encoder);
  const void* user;
};

// 0 when the output was written, else a negative result after the failure
// was reported.
EngineResult ads_encode_file(const AdsEncodeRequest& request);
