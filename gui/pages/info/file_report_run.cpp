/*
 * Settles which report a file gets and then produces it. choose_report_kind must run first, as its
 * kind is the input of run_file_report, which wraps report_of in a batch of one file.
 */
#include "gui/pages/info/file_report_run.h"

#include "engine/engine_file.h"
#include "engine/error_text.h"
#include "engine/info/file_report.h"
#include "engine/info/report_text.h"
#include "engine/progress_sink.h"
#include "gui/progress/batch_hooks.h"

namespace {

// The kinds of the File Type choice, in its order.
constexpr FileKind kChosenKinds[kInfoTypeCount] = {
    FILE_KIND_UNKNOWN, FILE_KIND_ADS,        FILE_KIND_WAVE, FILE_KIND_AIFF,
    FILE_KIND_DUV,     FILE_KIND_MPEG_VIDEO, FILE_KIND_ZMS,
};

bool report_of(const char* path, FileKind kind, std::string* text) {
  if (kind == FILE_KIND_UNKNOWN) {
    report_file_message(path, "unknown file type");
    return false;
  }
  print_message(file_kind_caption(kind));
  EngineFile* file = nullptr;
  EngineResult r = open_read(path, &file);
  // Zeroed, so it is an empty string until the report is written.
  char report[kReportBufferSize] = {};
  if (r >= 0)
    r = file_info_report(kind, file, report);
  if (r < 0) {
    report_file_result(path, r);
    return false;
  }
  *text = report;
  return true;
}

} // namespace

bool choose_report_kind(const std::string& path, int type_index, FileKind* kind) {
  // Row 5 gives kChosenKinds[5], FILE_KIND_MPEG_VIDEO. Row 0 and rows out of range go on to
  // detection.
  if (type_index > 0 && type_index < kInfoTypeCount) {
    *kind = kChosenKinds[type_index];
    return true;
  }
  if (const EngineResult r = detect_file_kind(path.c_str(), kind); r < 0) {
    report_file_result(path.c_str(), r);
    return false;
  }
  // Detection can succeed without knowing the kind; only then does the extension decide.
  if (*kind == FILE_KIND_UNKNOWN)
    *kind = file_kind_of_extension(path.c_str());
  return true;
}

bool run_file_report(const std::string& path, FileKind kind, std::string* text) {
  // text is written only when report_of succeeds, so a failure leaves the caller's string as it
  // was.
  return run_file_batch({path},
                        [kind, text](const char* file) { return report_of(file, kind, text); });
}
