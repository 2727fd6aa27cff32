// kelmux mux: reads a mux file into a multiplexer job and writes the program
// stream it describes.
#include <string>

#include "console/commands.h"
#include "engine/error_text.h"
#include "engine/mux.h"
#include "engine/mux_file.h"
#include "engine/output_guard.h"
#include "engine/record.h"

int mux_command(const ConsoleSettings& settings) {
  if (settings.targets.empty()) {
    show_error("need a direction file name");
    return kExitFailure;
  }
  MuxJob* raw = nullptr;
  EngineResult r = mux_job_create(&raw);
  // Owns the job from here on, so each return below frees it.
  RecordPtr<MuxJob, mux_job_destroy> job(raw);
  if (r < 0) {
    report_result(r);
    return kExitFailure;
  }
  if (!mux_file_parse(settings.targets[0].c_str(), job.get()))
    return kExitFailure;
  std::string path;
  r = command_output_path(settings, ".zms", path);
  // Has to come before mux_run, which is given the output path, and after the parse, since the
  // list of files read is taken from the filled job.
  if (r == 0 && !check_before_output(path, mux_files_read(settings.targets[0], *job)))
    return kExitFailure;
  if (r == 0)
    r = mux_run(job.get(), path.c_str(), settings.overwrite);
  // Reached on success too, and after a failed output path, in which case mux_run was skipped.
  report_file_result(path.c_str(), r);
  return r < 0 ? kExitFailure : kExitSuccess;
}
