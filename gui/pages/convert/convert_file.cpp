#include "gui/pages/convert/convert_file.h"

#include "engine/error_text.h"
#include "engine/info/file_kind.h"
#include "engine/progress_sink.h"
#include "engine/video/duv_convert.h"
#include "engine/video/duv_convert_file.h"
#include "gui/pages/list/entry_files.h"

namespace {

// The kind of input the file's first bytes show, against the chosen one: a
// pack header where an elementary stream was chosen, or a sequence header
// where a program stream was. False after saying which to choose (on the
// input), before any output is made.
bool kind_matches(const std::string& input, ConvertInputKind kind) {
  FileKind found = FILE_KIND_UNKNOWN;
  if (const EngineResult r = detect_file_kind(input.c_str(), &found); r < 0)
    return file_failed(input, r);
  if (kind == ConvertInputKind::mpeg_video && found == FILE_KIND_ZMS) {
    report_file_message(input.c_str(),
                        "the file is an MPEG-2 program stream: choose MPEG2 Program Stream (ZMS)");
    return false;
  }
  if (kind == ConvertInputKind::zms && found == FILE_KIND_MPEG_VIDEO) {
    report_file_message(input.c_str(), "the file is an MPEG video elementary stream: choose MPEG "
                                       "Video Elementary Stream");
    return false;
  }
  return true;
}

} // namespace

bool convert_file(const std::string& input, ConvertInputKind kind, int overwrite) {
  print_message("convert DUV streaming (duv) file");
  std::string output;
  if (EngineResult r = entry_output_path(input, kDuvExtension, output); r < 0)
    return file_failed(output, r);
  if (!kind_matches(input, kind))
    return false;
  const DuvConvertRequest request{input.c_str(), kind == ConvertInputKind::zms, kAnyVideoStream,
                                  output.c_str(), overwrite};
  return duv_convert_file(request) >= 0;
}
