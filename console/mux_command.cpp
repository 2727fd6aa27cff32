#include <string>

#include "console/commands.h"
#include "engine/error_text.h"
#include "engine/mux.h"
#include "engine/mux_file.h"
#include "engine/output_path.h"
#include "engine/record.h"

namespace {

// The second target, or the mux file's base name with ".zms", in the output folder.
EngineResult output_path(const ConsoleSettings &settings, std::string &path) {
  std::string name;
  if (settings.targets.size() > 1) {
    name = settings.targets[1];
  } else {
    base_name(name, settings.targets[0]);
    name += ".zms";
  }
  return make_output_path(path, name);
}

} // namespace

int mux_command(const ConsoleSettings &settings) {
  if (settings.targets.empty()) {
    show_error("need a direction file name");
    return kExitFailure;
  }
  MuxJob *raw = nullptr;
  EngineResult r = mux_job_create(&raw);
  RecordPtr<MuxJob, mux_job_destroy> job(raw);
  if (r < 0) {
    report_result(r);
    return kExitFailure;
  }
  if (!mux_file_parse(settings.targets[0].c_str(), job.get()))
    return kExitFailure;
  std::string path;
  r = output_path(settings, path);
  if (r == 0)
    r = mux_run(job.get(), path.c_str(), settings.overwrite);
  report_file_result(path.c_str(), r);
  return r < 0 ? kExitFailure : kExitSuccess;
}
