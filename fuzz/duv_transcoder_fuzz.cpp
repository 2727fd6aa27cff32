// The MPEG-to-DUV transcoder on arbitrary bytes: the first byte seeds the
// chunk sizes, the rest is the stream. Fed whole and fed in chunks of
// random sizes, it must give the same result, header and output (unless a
// sequence end code comes before the last bytes: the rest of the chunk that
// holds it is ignored by design, so chunking may then change what is read).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/video/duv_transcoder.h"

namespace {

struct Outcome {
  EngineResult result = 0;
  DuvHeaderBytes header{};
  std::vector<std::uint8_t> output;
};

EngineResult collect(void* user, const std::uint8_t* bytes, std::uint32_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(user);
  out->insert(out->end(), bytes, bytes + count);
  return 0;
}

// Feeds data in pieces whose sizes come from seed (0: all at once).
Outcome transcode(const std::uint8_t* data, std::size_t size, std::uint32_t seed) {
  Outcome o;
  DuvTranscoder* t = nullptr;
  if (duv_transcoder_create(collect, &o.output, &t) < 0)
    std::abort();
  std::size_t at = 0;
  while (at < size && o.result >= 0) {
    std::size_t piece = size - at;
    if (seed != 0) {
      seed = seed * 1103515245u + 12345u;
      piece = std::min<std::size_t>(piece, 1 + (seed >> 16) % 97);
    }
    o.result = duv_transcoder_feed(t, data + at, static_cast<std::uint32_t>(piece));
    at += piece;
  }
  if (o.result >= 0)
    o.result = duv_transcoder_finish(t, &o.header);
  duv_transcoder_destroy(t);
  return o;
}

// True when a sequence end code starts before the last four bytes.
bool ends_sequence_early(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 4 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB7)
      return true;
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const std::uint32_t seed = data[0] | 0x100u;
  const Outcome whole = transcode(data + 1, size - 1, 0);
  const Outcome split = transcode(data + 1, size - 1, seed);
  if (ends_sequence_early(data + 1, size - 1))
    return 0;
  if (whole.result != split.result || whole.header != split.header || whole.output != split.output)
    std::abort();
  return 0;
}
