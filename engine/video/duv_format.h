// The DUV file: a 16-byte little-endian header followed by the body of
// frames. Each frame is a flag byte, intra macroblocks back to back (no slice
// layer), zero bits up to a byte boundary and the frame end code; each
// converted sequence ends with the sequence end code.
//
//   offset 0  4 bytes  magic "duvm"
//   offset 4  4 bytes  size: 8 + the body length (the file length minus 8)
//   offset 8  2 bytes  width in pixels
//   offset 10 2 bytes  height in pixels
//   offset 12 4 bytes  frame count
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kDuvHeaderSize = 16;
inline constexpr char kDuvMagic[4] = {'d', 'u', 'v', 'm'};
inline constexpr std::size_t kDuvMagicOffset = 0;
inline constexpr std::size_t kDuvSizeOffset = 4;
inline constexpr std::size_t kDuvWidthOffset = 8;
inline constexpr std::size_t kDuvHeightOffset = 10;
inline constexpr std::size_t kDuvFrameCountOffset = 12;
// The size field counts the bytes after itself up to the end of the file.
inline constexpr std::uint32_t kDuvSizeBias = 8;

// Bits of the flag byte that opens every frame.
inline constexpr std::uint8_t kDuvFlagMpeg1 = 0x80;           // MPEG-1 source: MPEG-1 escapes
inline constexpr std::uint8_t kDuvFlagQScaleType = 0x40;      // non-linear quantiser scale
inline constexpr std::uint8_t kDuvFlagIntraVlcFormat = 0x20;  // coefficients use Table B-15
inline constexpr std::uint8_t kDuvFlagAlternateScan = 0x10;   // alternate scan order
inline constexpr std::uint8_t kDuvFlagDctType = 0x04;         // every macroblock has dct_type
inline constexpr std::uint8_t kDuvFlagDcPrecisionMask = 0x03; // intra_dc_precision 0..3

// The 32-bit codes that end a frame and a sequence (bytes 00 00 01 B0 / B1).
inline constexpr std::uint32_t kDuvFrameEndCode = 0x000001B0;
inline constexpr std::uint32_t kDuvSequenceEndCode = 0x000001B1;

// The header fields after the magic.
struct DuvHeader {
  std::uint32_t size;
  std::uint16_t width;
  std::uint16_t height;
  std::uint32_t frame_count;
};

using DuvHeaderBytes = std::array<std::uint8_t, kDuvHeaderSize>;

// The 16 header bytes of the fields, magic included.
DuvHeaderBytes duv_header_pack(const DuvHeader& header);
// The fields of 16 header bytes; false when the magic is not "duvm".
bool duv_header_unpack(const std::uint8_t* bytes, DuvHeader* header);
