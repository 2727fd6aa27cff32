#include "gui/pages/convert/convert_file.h"

#include <span>

#include "engine/output_guard.h"
#include "engine/progress_sink.h"
#include "engine/record.h"
#include "engine/video/duv_convert.h"
#include "gui/pages/list/entry_files.h"

namespace {

using JobPtr = RecordPtr<DuvConvertJob, duv_convert_release>;

} // namespace

bool convert_file(const std::string& input, ConvertInputKind kind, int overwrite) {
  print_message("convert DUV streaming (duv) file");
  std::string output;
  if (EngineResult r = entry_output_path(input, kDuvExtension, output); r < 0)
    return file_failed(output, r);
  if (!check_before_output(output, std::span(&input, 1)))
    return false;
  DuvConvertJob* created = nullptr;
  EngineResult r = duv_convert_create(output.c_str(), overwrite, &created);
  JobPtr job(created);
  if (r < 0)
    return file_failed(output, r);
  r = kind == ConvertInputKind::zms
          ? duv_convert_attach_zms(job.get(), input.c_str(), kAnyVideoStream)
          : duv_convert_attach_mpeg(job.get(), input.c_str());
  if (r < 0)
    return file_failed(input, r);
  r = duv_convert_run(job.get());
  return r >= 0 || file_failed(output, r);
}
