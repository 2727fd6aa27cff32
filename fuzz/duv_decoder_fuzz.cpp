// The DUV decoder on arbitrary bytes. The first byte chooses 4:2:0 or 4:2:2
// (bit 0) and whether the first frame finds out the chroma format (bit 1);
// the rest is the file, whose header size field is set to match its length
// so that the frames themselves get explored.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/byte_order.h"
#include "engine/error_text.h"
#include "engine/temp_file.h"
#include "engine/video/duv_decoder.h"
#include "engine/video/duv_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 + kDuvHeaderSize)
    return 0;
  const int chroma_422 = data[0] & 1;
  std::vector<std::uint8_t> file(data + 1, data + size);
  store_le32(file.data() + kDuvSizeOffset, static_cast<std::uint32_t>(file.size() - kDuvSizeBias));
  TempFile input;
  if (input.create() != 0 || file_write_all(input.file(), file.data(), file.size()) != 0)
    return 0;
  DuvDecoder* d = nullptr;
  if (duv_decoder_open(input.path().c_str(), chroma_422, &d) == 0) {
    DuvDecoderPtr decoder(d);
    DuvPicture picture{};
    if ((data[0] & 2) != 0 && duv_decoder_find_chroma(d) != 0)
      return 0;
    while (duv_decoder_read_frame(d, &picture) == 0) {
    }
  }
  error_text_clear();
  return 0;
}
