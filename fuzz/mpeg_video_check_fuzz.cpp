// The video checker on arbitrary bytes: the scan, the picture index and the
// report text.
#include <cstddef>
#include <cstdint>

#include "engine/info/report_text.h"
#include "engine/temp_file.h"
#include "engine/video/mpeg_video_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TempFile video;
  TempFile index;
  if (video.create() != 0 || index.create() != 0 || file_write_all(video.file(), data, size) != 0)
    return 0;
  VideoCheckReport report{};
  mpeg_video_check(video.path().c_str(), index.path().c_str(), &report);
  char text[kReportBufferSize] = {};
  mpeg_video_report(report, text, kReportLimit);
  return 0;
}
