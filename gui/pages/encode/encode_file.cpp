#include "gui/pages/encode/encode_file.h"

#include <span>

#include "engine/audio/ads_encoder.h"
#include "engine/output_guard.h"
#include "engine/progress_sink.h"
#include "gui/pages/list/entry_files.h"

EngineResult encode_input_kind(const std::string& input, EncodeFileType type,
                               AudioInputKind* kind) {
  switch (type) {
  case EncodeFileType::wave:
    *kind = AudioInputKind::Wave;
    return 0;
  case EncodeFileType::aiff:
    *kind = AudioInputKind::Aiff;
    return 0;
  case EncodeFileType::raw:
    *kind = AudioInputKind::Raw;
    return 0;
  case EncodeFileType::automatic:
    break;
  }
  return audio_input_kind_of_file(input.c_str(), kind);
}

bool encode_file(const std::string& input, const EncodeSettings& settings) {
  print_message("encode HEK streaming (ads) file");
  std::string output;
  if (EngineResult r = entry_output_path(input, kAdsExtension, output); r < 0)
    return file_failed(output, r);
  AudioInputKind kind = AudioInputKind::Raw;
  EngineResult checked = encode_input_kind(input, settings.file_type, &kind);
  if (checked == 0)
    checked = ads_encoder_check_input(kind, input.c_str());
  if (checked < 0)
    return file_failed(input, checked);
  if (!check_before_output(output, std::span(&input, 1)))
    return false;
  AdsEncoder* encoder = nullptr;
  EngineResult r = ads_encoder_create(output.c_str(), settings.overwrite, settings.adpcm, &encoder);
  if (r < 0)
    return file_failed(output, r);
  r = ads_encoder_attach(encoder, kind, input.c_str());
  if (r < 0) {
    ads_encoder_release(encoder);
    return file_failed(input, r);
  }
  if (kind == AudioInputKind::Raw)
    encoder->sample = settings.raw;
  if (ads_encoder_body_too_large(encoder, input.c_str())) {
    ads_encoder_release(encoder);
    return false;
  }
  r = ads_encoder_run_and_release(encoder);
  return r >= 0 || file_failed(output, r);
}
