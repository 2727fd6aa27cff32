/*
 * Takes one conversion from the path checks to the finished output, reporting a failure on the
 * input or output path according to the step that failed.
 */
#include "engine/video/duv_convert_file.h"

#include "engine/error_text.h"
#include "engine/output_guard.h"
#include "engine/record.h"
#include "engine/video/duv_convert.h"

namespace {

using JobPtr = RecordPtr<DuvConvertJob, duv_convert_release>;

} // namespace

EngineResult duv_convert_file(const DuvConvertRequest& request) {
  if (const EngineResult r = check_before_output_of(request.output, request.input); r < 0)
    return r;
  DuvConvertJob* created = nullptr;
  EngineResult r = duv_convert_create(request.output, request.overwrite, &created);
  // Owns the job before r is looked at, so each return below releases it; after a failed create it
  // holds null.
  JobPtr job(created);
  if (r < 0)
    return report_file_code(request.output, r);
  r = request.program_stream
          ? duv_convert_attach_zms(job.get(), request.input, request.video_stream)
          : duv_convert_attach_mpeg(job.get(), request.input);
  if (r < 0)
    return report_file_code(request.input, r);
  return report_file_code(request.output, duv_convert_run(job.get()));
}
