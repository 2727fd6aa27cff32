#include "engine/video/duv_format.h"

#include <algorithm>

namespace {

void put_le(std::uint8_t* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_le(const std::uint8_t* in, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | in[i];
  return value;
}

} // namespace

DuvHeaderBytes duv_header_pack(const DuvHeader& header) {
  DuvHeaderBytes bytes{};
  std::copy(std::begin(kDuvMagic), std::end(kDuvMagic), bytes.begin() + kDuvMagicOffset);
  put_le(bytes.data() + kDuvSizeOffset, header.size, 4);
  put_le(bytes.data() + kDuvWidthOffset, header.width, 2);
  put_le(bytes.data() + kDuvHeightOffset, header.height, 2);
  put_le(bytes.data() + kDuvFrameCountOffset, header.frame_count, 4);
  return bytes;
}

bool duv_header_unpack(const std::uint8_t* bytes, DuvHeader* header) {
  if (!std::equal(std::begin(kDuvMagic), std::end(kDuvMagic), bytes + kDuvMagicOffset))
    return false;
  header->size = get_le(bytes + kDuvSizeOffset, 4);
  header->width = static_cast<std::uint16_t>(get_le(bytes + kDuvWidthOffset, 2));
  header->height = static_cast<std::uint16_t>(get_le(bytes + kDuvHeightOffset, 2));
  header->frame_count = get_le(bytes + kDuvFrameCountOffset, 4);
  return true;
}
