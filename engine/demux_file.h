// One ZMS program stream demultiplexed into the files of its streams, as
// every front end runs it: create, the caller's stream selection, run, the
// report and destroy. A failure is reported on the file it concerns; the
// streams' files take their names only when the whole run succeeded.
#pragma once

#include <cstddef>

#include "engine/demux.h"

struct DemuxFileRequest {
  const char* input;
  int overwrite;
  // Selects the streams on the job, which starts with every stream selected
  // (select_all) and its base name set from the input. A negative result has
  // been reported by the callback and stops the demux.
  EngineResult (*select)(const void* user, DemuxJob* job);
  const void* user;
  // Receives the demultiplexer's report (demux_report) of a run that
  // succeeded, zero-terminated, at most capacity bytes.
  char* report;
  std::size_t report_capacity;
};

// 0 when every output was written, else a negative result after the failure
// was reported.
EngineResult demux_zms_file(const DemuxFileRequest& request);
