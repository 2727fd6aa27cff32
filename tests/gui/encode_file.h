// One file of a HEK Encode batch, as the page runs it: the ADS file goes to
// the output folder under the input's base name; each failure is reported
// with the name of the file concerned.
#pragma once

#include <string>

#include "engine/audio/ads_encoder.h"
#include "engine/error_text.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"

// The ADS path of a WAV input.
inline std::string ads_output_path(const char* input) {
  std::string name;
  base_name(name, input);
  std::string output;
  make_output_path(output, name + ".ads");
  return output;
}

// Encodes a WAV file into an ADPCM ADS file; false after a reported failure.
inline bool encode_wave_file(const char* input, int overwrite) {
  print_message("encode HEK streaming (ads) file");
  const std::string output = ads_output_path(input);
  AdsEncoder* encoder = nullptr;
  EngineResult r = ads_encoder_create(output.c_str(), overwrite, 1, &encoder);
  if (r < 0) {
    report_file_result(output.c_str(), r);
    return false;
  }
  r = ads_encoder_attach_wave(encoder, input);
  if (r < 0) {
    report_file_result(input, r);
  } else {
    r = ads_encoder_run(encoder);
    if (r < 0)
      report_file_result(output.c_str(), r);
  }
  ads_encoder_release(encoder);
  return r >= 0;
}
