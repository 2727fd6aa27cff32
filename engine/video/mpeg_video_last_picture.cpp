#include "engine/video/mpeg_video_last_picture.h"

#include <vector>

#include "engine/failure_note.h"
#include "engine/record.h"
#include "engine/video/duv_transcoder.h"

namespace {

constexpr std::size_t kChunkSize = 65536;

EngineResult discard(void*, const std::uint8_t*, std::uint32_t) { return 0; }

using TranscoderPtr = RecordPtr<DuvTranscoder, duv_transcoder_destroy>;

// Reads size bytes from offset on (the file's end when size is 0) and feeds
// them in chunks. The transcoder's refusal goes to *refused; the result is
// a read error or 0.
EngineResult feed_span(EngineFile* file, DuvTranscoder* t, VideoByteSpan span,
                       std::vector<std::uint8_t>& chunk, EngineResult* refused) {
  if (EngineResult r = file_seek(file, static_cast<std::int64_t>(span.offset), SeekOrigin::start);
      r < 0)
    return r;
  std::uint64_t left = span.size;
  while (*refused >= 0 && (span.size == 0 || left > 0)) {
    std::size_t want = chunk.size();
    if (span.size != 0 && left < want)
      want = static_cast<std::size_t>(left);
    std::size_t got = 0;
    if (EngineResult r = file_read_full(file, chunk.data(), want, &got); r < 0)
      return r;
    if (got == 0)
      break;
    *refused = duv_transcoder_feed(t, chunk.data(), static_cast<std::uint32_t>(got));
    left -= got;
    if (got < want)
      break;
  }
  return 0;
}

} // namespace

EngineResult mpeg_video_last_picture_state(EngineFile* file, VideoByteSpan head,
                                           std::uint64_t picture_offset) {
  return guard_allocation([&]() -> EngineResult {
    DuvTranscoder* made = nullptr;
    if (EngineResult r = duv_transcoder_create(discard, nullptr, &made); r < 0)
      return r;
    TranscoderPtr t(made);
    std::vector<std::uint8_t> chunk(kChunkSize);
    EngineResult refused = 0;
    if (EngineResult r = feed_span(file, t.get(), head, chunk, &refused); r < 0)
      return r;
    if (EngineResult r = feed_span(file, t.get(), {picture_offset, 0}, chunk, &refused); r < 0)
      return r;
    if (refused >= 0) {
      DuvHeaderBytes header{};
      refused = duv_transcoder_finish(t.get(), &header);
    }
    if (refused >= 0)
      return 0;
    // The refusal is the check's finding, not a failure to report.
    forget_failure_notes();
    return 1;
  });
}
