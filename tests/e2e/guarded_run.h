// Runs the built programs as the robustness tests need: under a timeout (a
// run that would never end is killed and fails its test), with system limits
// (open files, file size) set for the program alone, and with the processor
// time and the peak memory of the program measured. Processor time, unlike
// wall time, does not grow when a busy machine runs many tests at once.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

struct GuardedRun {
  ProcessResult result; // status 124: killed by the timeout
  double seconds = 0.0; // processor time of the program, user and system
  long peak_kib = 0;    // maximum resident set size of the program
};

struct Guard {
  int timeout_seconds = 60;
  long open_files = 0;               // RLIMIT_NOFILE for the program; 0: unchanged
  long file_size = -1;               // RLIMIT_FSIZE in bytes (SIGXFSZ ignored); -1: unchanged
  std::vector<std::string> env = {}; // NAME=VALUE entries
};

// Runs program with args in cwd under the guard.
inline GuardedRun run_guarded(const std::string& program, const std::vector<std::string>& args,
                              const std::string& cwd, const Guard& guard = {}) {
  ScratchDir scratch;
  const std::string figures_file = scratch.file("figures");
  // prlimit sets the limits for the program only; an ignored SIGXFSZ survives
  // exec, so a write past the file-size limit fails with EFBIG instead of
  // killing the program. /usr/bin/time writes the program's peak memory in
  // KiB and its user and system processor time in seconds.
  std::vector<std::string> argv{"timeout", std::to_string(guard.timeout_seconds), "sh",
                                "-c",      "trap '' XFSZ; exec \"$@\"",           "sh",
                                "prlimit"};
  if (guard.open_files > 0)
    argv.push_back("--nofile=" + std::to_string(guard.open_files));
  if (guard.file_size >= 0)
    argv.push_back("--fsize=" + std::to_string(guard.file_size));
  argv.insert(argv.end(), {"/usr/bin/time", "-q", "-f", "%M %U %S", "-o", figures_file, program});
  argv.insert(argv.end(), args.begin(), args.end());
  GuardedRun run;
  run.result = run_process(argv, cwd, guard.env);
  std::istringstream figures(file_exists(figures_file) ? read_text(figures_file) : "");
  double user = 0.0;
  double system = 0.0;
  figures >> run.peak_kib >> user >> system;
  run.seconds = user + system;
  return run;
}

inline GuardedRun run_kelmux_guarded(const std::vector<std::string>& args, const std::string& cwd,
                                     const Guard& guard = {}) {
  return run_guarded(kelmux_path(), args, cwd, guard);
}

// The most processor time a refused run may take: refusals come before any
// real work.
inline constexpr double kRefusalSeconds = 1.0;
