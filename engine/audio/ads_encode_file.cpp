/*
 * Carries one encode request through to a reported result, holding the encoder until the final
 * call runs and frees it.
 */
#include "engine/audio/ads_encode_file.h"

#include "engine/error_text.h"
#include "engine/output_guard.h"

EngineResult ads_encode_file(const AdsEncodeRequest& request) {
  if (const EngineResult r = check_before_output_of(request.output, request.input); r < 0)
    return r;
  // A header that cannot be read is refused before the output exists.
  if (const EngineResult r = ads_encoder_check_input(request.kind, request.input); r < 0)
    return report_file_code(request.input, r);
  AdsEncoder* encoder = nullptr;
  EngineResult r = ads_encoder_create(request.output, request.overwrite, request.adpcm, &encoder);
  if (r < 0)
    return report_file_code(request.output, r);
  r = ads_encoder_attach(encoder, request.kind, request.input);
  if (r == 0 && request.edit != nullptr)
    r = request.edit(request.user, encoder);
  // Attach and edit failures both end here; releasing a job that has not run discards its output.
  if (r < 0) {
    ads_encoder_release(encoder);
    return report_file_code(request.input, r);
  }
  // Measured after the edit, since interleave changes the size: 600 bytes of 16-bit mono at
  // interleave 512 make 1024. A true result is already reported.
  if (ads_encoder_body_too_large(encoder, request.input)) {
    ads_encoder_release(encoder);
    return ERR_INVALID_PARAMETER;
  }
  r = ads_encoder_run_and_release(encoder);
  return report_file_code(request.output, r);
}
