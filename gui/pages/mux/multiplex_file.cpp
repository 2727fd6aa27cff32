/*
 * Turns one mux file into one output file: the script is read, its inputs are resolved, a job is
 * prepared from it, and the output is checked before the job runs. Each step needs the one before
 * it, and the first failure ends the work.
 */
#include "gui/pages/mux/multiplex_file.h"

#include <filesystem>

#include "engine/error_text.h"
#include "engine/mux.h"
#include "engine/output_guard.h"
#include "engine/progress_sink.h"
#include "engine/record.h"
#include "gui/pages/list/entry_files.h"

namespace {

using MuxJobPtr = RecordPtr<MuxJob, mux_job_destroy>;

} // namespace

void resolve_relative_inputs(MuxScript& script, const std::string& mux_file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With the working folder /home/u, "jobs/a.mux" gives /home/u/jobs, and the input "v.bin"
  // becomes /home/u/jobs/v.bin.
  const fs::path folder = fs::absolute(fs::path(mux_file), ec).parent_path();
  for (MuxScriptStream& stream : script.streams)
    if (!stream.input.empty() && fs::path(stream.input).is_relative())
      stream.input = (folder / stream.input).string();
}

bool multiplex_file(const std::string& mux_file, int overwrite) {
  MuxScript script;
  if (!mux_script_read(mux_file.c_str(), &script))
    return false;
  resolve_relative_inputs(script, mux_file);
  for (const MuxScriptStream& stream : script.streams)
    print_message(("input file: " + stream.input).c_str());
  std::string output;
  if (EngineResult r = entry_output_path(mux_file, kZmsExtension, output); r < 0)
    return file_failed(output, r);
  MuxJob* made = nullptr;
  EngineResult r = mux_job_create(&made);
  // The job is owned before r is examined, so every later return destroys it.
  MuxJobPtr job(made);
  if (r < 0) {
    report_result(r);
    return false;
  }
  if (!mux_script_prepare(script, job.get()))
    return false;
  if (!check_before_output(output, mux_files_read(mux_file, *job)))
    return false;
  r = mux_run(job.get(), output.c_str(), overwrite);
  return r >= 0 || file_failed(output, r);
}
