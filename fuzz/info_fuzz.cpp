// File-kind detection and every header reader of the information reports on
// arbitrary bytes, each followed by its report.
#include <cstddef>
#include <cstdint>

#include "engine/audio/ads_file.h"
#include "engine/audio/pcm_input.h"
#include "engine/info/duv_header.h"
#include "engine/info/file_kind.h"
#include "engine/info/info_reports.h"
#include "engine/info/report_text.h"
#include "engine/temp_file.h"

namespace {

using PcmHeaderReader = EngineResult (*)(AudioSource*, PcmFormatRecord*);

// Opens the file afresh on each call, so a second header reader does not start from where an
// earlier one left its source.
void pcm_report(const char* path, PcmHeaderReader read_header, char* text) {
  AudioSource* source = nullptr;
  if (audio_source_open(path, &source) == 0) {
    PcmFormatRecord record{};
    // Any result that is not negative counts as an accepted header; only then is the record
    // reported.
    if (read_header(source, &record) >= 0)
      pcm_info_report(record, static_cast<std::uint32_t>(audio_source_data_size(source)), text,
                      kReportLimit);
  }
  // Stands outside the check so that a source whose header was refused is closed too.
  audio_source_close(source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TempFile input;
  // The readers take a path, so the bytes must be in a file first; if that fails, the input is
  // passed over.
  if (input.create() != 0 || file_write_all(input.file(), data, size) != 0)
    return 0;
  const char* path = input.path().c_str();
  FileKind kind = FILE_KIND_UNKNOWN;
  // The detected kind selects nothing: all the readers below run on the same file whatever it is.
  detect_file_kind(path, &kind);
  char text[kReportBufferSize] = {};
  AdsFileInfo* ads = nullptr;
  if (ads_read_header(path, &ads) == 0)
    ads_info_report(*ads, text, kReportLimit);
  ads_file_info_release(ads);
  DuvFileInfo* duv = nullptr;
  if (duv_read_header(path, &duv) == 0)
    duv_info_report(*duv, text, kReportLimit);
  duv_info_release(duv);
  pcm_report(path, wave_read_header, text);
  pcm_report(path, aiff_read_header, text);
  return 0;
}
