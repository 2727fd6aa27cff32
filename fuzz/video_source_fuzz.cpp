// duvview's video inputs on arbitrary bytes: an MPEG video elementary stream
// or a movie (ZMS program stream) read through the MPEG intra decoder, the
// DUV decoder and the movie's stream reader, and counted without decoding.
// The first byte chooses the kind (bit 0: movie), the video stream number
// (bits 1-2), the chroma format of DUV video (bits 3-4: 4:2:0, 4:2:2, found
// out) and whether runs of pictures are passed over between reads (bit 5); the kind's
// four magic bytes come before the rest, so every input reaches the path it
// chose.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/error_text.h"
#include "engine/temp_file.h"
#include "engine/video/video_source.h"

namespace {

constexpr std::uint8_t kMpegMagic[4] = {0x00, 0x00, 0x01, 0xB3};
constexpr std::uint8_t kMovieMagic[4] = {0x00, 0x00, 0x01, 0xBA};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1)
    return 0;
  const bool movie = (data[0] & 1) != 0;
  const std::int32_t stream = (data[0] >> 1) & 3;
  const int chroma_choice = (data[0] >> 3) & 3;
  const int chroma_422 = chroma_choice == 1   ? VIDEO_CHROMA_422
                         : chroma_choice == 0 ? VIDEO_CHROMA_420
                                              : VIDEO_CHROMA_FIND_OUT;
  const bool skip = (data[0] & 0x20) != 0;
  std::vector<std::uint8_t> file(movie ? kMovieMagic : kMpegMagic,
                                 (movie ? kMovieMagic : kMpegMagic) + 4);
  file.insert(file.end(), data + 1, data + size);
  TempFile input;
  if (input.create() != 0 || file_write_all(input.file(), file.data(), file.size()) != 0)
    return 0;
  VideoSource* s = nullptr;
  if (video_source_open(input.path().c_str(), stream, chroma_422, &s) == 0) {
    VideoSourcePtr source(s);
    DuvPicture picture{};
    std::uint32_t passed = 0;
    for (std::uint32_t k = 0;; ++k)
      if ((skip && k % 2 == 0 ? video_source_skip(s, k % 5, &passed)
                              : video_source_read(s, &picture)) != 0)
        break;
  }
  std::int64_t count = 0;
  video_source_count_pictures(input.path().c_str(), stream, &count);
  error_text_clear();
  return 0;
}
