/*
 * Turns one sound file into an .ads file. The output path is made first, then the reader is
 * settled, and both go with the settings into one request to ads_encode_file. A failure in either
 * of the first two steps ends the file through file_failed.
 */
#include "gui/pages/encode/encode_file.h"

#include "engine/audio/ads_encode_file.h"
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
  // Only automatic gets here; a chosen type returned above without the file being looked at.
  return audio_input_kind_of_file(input.c_str(), kind);
}

namespace {

// Raw input holds what the Raw PCM Sample Format dialog said.
EngineResult take_raw_format(const void* user, AdsEncoder* encoder) {
  // user is the request's last field, &settings.raw.
  encoder->sample = *static_cast<const PcmSampleFormat*>(user);
  return 0;
}

} // namespace

bool encode_file(const std::string& input, const EncodeSettings& settings) {
  print_message("encode HEK streaming (ads) file");
  std::string output;
  if (EngineResult r = entry_output_path(input, kAdsExtension, output); r < 0)
    return file_failed(output, r);
  AudioInputKind kind = AudioInputKind::Raw;
  if (const EngineResult r = encode_input_kind(input, settings.file_type, &kind); r < 0)
    return file_failed(input, r);
  // The request holds bare pointers into input, output and settings, so all three must outlive the
  // encode call.
  const AdsEncodeRequest request{
      input.c_str(),      kind,           output.c_str(),
      settings.overwrite, settings.adpcm, kind == AudioInputKind::Raw ? take_raw_format : nullptr,
      &settings.raw};
  return ads_encode_file(request) >= 0;
}
