/*
 * Takes one demux job from creation to report. A smart pointer owns the job, so every return
 * destroys it, and the defaults are set before the caller's select so that it can change them.
 */
#include "engine/demux_file.h"

#include "engine/error_text.h"
#include "engine/output_path.h"

namespace {

using DemuxJobPtr = RecordPtr<DemuxJob, demux_job_destroy>;

} // namespace

EngineResult demux_zms_file(const DemuxFileRequest& request) {
  DemuxJob* created = nullptr;
  EngineResult r = demux_job_create(&created);
  DemuxJobPtr job(created);
  if (r == 0)
    r = guard_allocation([&] {
      base_name(job->name, request.input);
      return 0;
    });
  if (r < 0) {
    report_result(r);
    return r;
  }
  job->select_all = 1;
  job->overwrite = request.overwrite;
  if (r = request.select(request.user, job.get()); r < 0)
    return r;
  r = demux_run(job.get(), request.input);
  report_file_result(request.input, r);
  if (r < 0)
    return r;
  // With zero capacity the report pointer is never touched. demux_report appends, so the text must
  // start empty.
  if (request.report_capacity > 0) {
    request.report[0] = '\0';
    demux_report(job.get(), request.report, request.report_capacity);
  }
  return 0;
}
