/*
 * Compares files by identity and tries to open inputs, so that a front end can refuse a command
 * before its output is touched. check_before_output reports the first failure itself; the smaller
 * checks only return a result.
 */
#include "engine/output_guard.h"

#include <sys/stat.h>

#include "engine/engine_file.h"
#include "engine/error_text.h"
#include "engine/record.h"

// stat follows symbolic links. A path it cannot examine makes the answer false, so an output that
// does not exist yet passes.
bool same_file(const char* a, const char* b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

EngineResult check_output_is_no_input(const std::string& output,
                                      std::span<const std::string> inputs) {
  for (const std::string& input : inputs)
    if (same_file(output.c_str(), input.c_str()))
      return ERR_INVALID_PARAMETER;
  return 0;
}

EngineResult check_input_opens(const char* path) {
  EngineFile* file = nullptr;
  const EngineResult r = open_read(path, &file);
  file_close(file);
  return r;
}

bool check_before_output(const std::string& output, std::span<const std::string> inputs) {
  for (const std::string& input : inputs) {
    if (EngineResult r = check_input_opens(input.c_str()); r < 0) {
      report_file_result(input.c_str(), r);
      return false;
    }
  }
  if (EngineResult r = check_output_is_no_input(output, inputs); r < 0) {
    report_file_result(output.c_str(), r);
    return false;
  }
  return true;
}

// Neither pointer may be null, since both become std::string. An unreadable input also returns
// ERR_INVALID_PARAMETER; its own error code appears only in the report.
EngineResult check_before_output_of(const char* output, const char* input) {
  return guard_allocation([&] {
    const std::string inputs[] = {input};
    return check_before_output(output, inputs) ? 0 : ERR_INVALID_PARAMETER;
  });
}
