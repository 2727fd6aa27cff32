/*
 * Converts the DUV header between its stored bytes and DuvHeader, using the same offsets both
 * ways.
 */
#include "engine/video/duv_format.h"

#include <algorithm>

#include "engine/byte_order.h"

DuvHeaderBytes duv_header_pack(const DuvHeader& header) {
  DuvHeaderBytes bytes{};
  std::copy(std::begin(kDuvMagic), std::end(kDuvMagic), bytes.begin() + kDuvMagicOffset);
  // Stored as given, so the caller adds kDuvSizeBias: a 100-byte body needs 108.
  store_le32(bytes.data() + kDuvSizeOffset, header.size);
  store_le16(bytes.data() + kDuvWidthOffset, header.width);
  store_le16(bytes.data() + kDuvHeightOffset, header.height);
  store_le32(bytes.data() + kDuvFrameCountOffset, header.frame_count);
  return bytes;
}

// The caller must supply all 16 bytes; on a wrong magic, header stays untouched. Sizes are not
// range-checked here.
bool duv_header_unpack(const std::uint8_t* bytes, DuvHeader* header) {
  if (!std::equal(std::begin(kDuvMagic), std::end(kDuvMagic), bytes + kDuvMagicOffset))
    return false;
  header->size = load_le32(bytes + kDuvSizeOffset);
  header->width = load_le16(bytes + kDuvWidthOffset);
  header->height = load_le16(bytes + kDuvHeightOffset);
  header->frame_count = load_le32(bytes + kDuvFrameCountOffset);
  return true;
}
