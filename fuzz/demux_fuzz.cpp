// The demultiplexer over any file, counting only (no output files): no crash,
// no read outside a buffer, and a report that fits its text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/demux.h"
#include "engine/temp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TempFile input;
  if (input.create() < 0 || file_write_all(input.file(), data, size) < 0)
    return 0;
  DemuxJob* job = nullptr;
  if (demux_job_create(&job) < 0)
    return 0;
  job->info_only = 1;
  job->select_all = 1;
  job->name = "fuzz";
  demux_run(job, input.path().c_str());
  char text[4096] = "";
  demux_report(job, text, sizeof text);
  if (std::strlen(text) >= sizeof text)
    __builtin_trap();
  demux_job_destroy(job);
  return 0;
}
