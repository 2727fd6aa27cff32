/*
 * Builds the output path of a list entry from its base name and reports a failure against a file
 * name.
 */
#include "gui/pages/list/entry_files.h"

#include "engine/error_text.h"
#include "engine/output_path.h"

EngineResult entry_output_path(const std::string& input, const char* extension, std::string& path) {
  std::string name;
  base_name(name, input);
  name += extension;
  const EngineResult r = make_output_path(path, name);
  if (r < 0)
    path = join_output_path(name);
  return r;
}

EntryOutputs entry_outputs(const std::string& input, const char* extension) {
  EntryOutputs outputs;
  // The result is dropped: a refused path is still filled in and still identifies the output when
  // conflicts are looked for.
  entry_output_path(input, extension, outputs.path);
  return outputs;
}

bool file_failed(const std::string& name, EngineResult r) {
  report_file_result(name.c_str(), r);
  return false;
}
