/*
 * Pulls a video stream through a byte source in 64 KiB chunks and tallies picture start codes,
 * keeping one matcher for the whole pass so that a code split between two chunks still counts.
 */
#include "engine/video/picture_count.h"

#include <vector>

#include "engine/record.h"
#include "engine/video/start_code_matcher.h"

namespace {

constexpr std::size_t kChunkSize = 65536;
constexpr std::uint8_t kPictureStartCode = 0x00;

} // namespace

EngineResult count_picture_start_codes(DuvByteSource source, void* user, std::int64_t* count) {
  *count = 0;
  std::vector<std::uint8_t> chunk;
  EngineResult r = guard_allocation([&] {
    chunk.resize(kChunkSize);
    return 0;
  });
  StartCodeMatcher codes;
  std::size_t got = chunk.size();
  // A chunk that comes back short marks the end of the stream.
  while (r == 0 && got == chunk.size()) {
    if ((r = source(user, chunk.data(), chunk.size(), &got)) < 0)
      return r;
    for (std::size_t i = codes.find_code(chunk.data(), got); i < got;
         i += 1 + codes.find_code(chunk.data() + i + 1, got - i - 1))
      if (chunk[i] == kPictureStartCode)
        ++*count;
  }
  return r;
}
