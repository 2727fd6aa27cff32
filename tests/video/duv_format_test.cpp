// The DUV header layout: little-endian fields behind the "duvm" magic.
#include <gtest/gtest.h>

#include "engine/video/duv_format.h"

namespace {

TEST(DuvFormat, HeaderPacksLittleEndianAndUnpacks) {
  // The bytes within each 32-bit field all differ, so a swapped order would show.
  const DuvHeader header{0x01020304u, 720, 576, 0x0A0B0C0Du};
  const DuvHeaderBytes bytes = duv_header_pack(header);
  // Width and height take two bytes each, low byte first: 720 is 0x02D0, stored as D0 02.
  const DuvHeaderBytes expected = {'d',  'u',  'v',  'm',  0x04, 0x03, 0x02, 0x01,
                                   0xD0, 0x02, 0x40, 0x02, 0x0D, 0x0C, 0x0B, 0x0A};
  EXPECT_EQ(bytes, expected);
  DuvHeader back{};
  ASSERT_TRUE(duv_header_unpack(bytes.data(), &back));
  EXPECT_EQ(back.size, header.size);
  EXPECT_EQ(back.width, header.width);
  EXPECT_EQ(back.height, header.height);
  EXPECT_EQ(back.frame_count, header.frame_count);
}

TEST(DuvFormat, WrongMagicIsRefused) {
  DuvHeaderBytes bytes = duv_header_pack({8, 16, 16, 0});
  // Only the case of the last magic byte changes, so the check must reach that byte and be
  // case-sensitive.
  bytes[3] = 'M';
  DuvHeader back{};
  EXPECT_FALSE(duv_header_unpack(bytes.data(), &back));
}

} // namespace
