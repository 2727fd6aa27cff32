// Hand-built DUV files for the decoder tests: the codes of frames, laid out
// with the tests' bit writer, and the file around them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "engine/video/duv_format.h"
#include "engine/video/vlc_tables.h"
#include "tests/support/bit_writer.h"
#include "tests/support/files.h"

// A DC difference: dct_dc_size and dct_dc_differential.
inline void put_dc(BitWriter& w, int component, int difference) {
  int size = 0;
  while ((std::abs(difference) >> size) != 0)
    ++size;
  w.put(vlc_dct_dc_size_code(component, size));
  if (size > 0)
    w.put(static_cast<std::uint32_t>(difference > 0 ? difference : difference + (1 << size) - 1),
          size);
}

// An escape in MPEG-2 form: 000001, 6-bit run, 12-bit level.
inline void put_escape(BitWriter& w, int run, int level) {
  w.put(kDctEscape);
  w.put(static_cast<std::uint32_t>(run), 6);
  w.put(static_cast<std::uint32_t>(level) & 0xFFF, 12);
}

// An escape in MPEG-1 form: 8-bit level, or 0x00 / 0x80 and 8 more bits.
inline void put_escape_mpeg1(BitWriter& w, int run, int level) {
  w.put(kDctEscape);
  w.put(static_cast<std::uint32_t>(run), 6);
  if (level > 127)
    w.put(static_cast<std::uint32_t>(level), 16); // 0x00 then the level
  else if (level < -127)
    w.put(0x8000u | static_cast<std::uint32_t>(level + 256), 16);
  else
    w.put(static_cast<std::uint32_t>(level) & 0xFF, 8);
}

// macroblock_type 01 with its quantiser_scale_code, or 1.
inline void put_type(BitWriter& w, int quantiser_code) {
  if (quantiser_code > 0) {
    w.put(vlc_macroblock_type_intra_code(kMacroblockIntraQuantiser));
    w.put(static_cast<std::uint32_t>(quantiser_code), 5);
  } else {
    w.put(vlc_macroblock_type_intra_code(kMacroblockIntra));
  }
}

// A block holding only a DC difference.
inline void put_dc_block(BitWriter& w, int component, int difference, DctTable table) {
  put_dc(w, component, difference);
  w.put(vlc_dct_end_of_block(table));
}

// The frame end code after zero padding.
inline void end_frame(BitWriter& w) { w.put_bytes({0x00, 0x00, 0x01, 0xB0}); }
inline void end_sequence(BitWriter& w) { w.put_bytes({0x00, 0x00, 0x01, 0xB1}); }

// The whole file: header (size from the body) and body.
inline Bytes duv_file(std::uint16_t width, std::uint16_t height, std::uint32_t frames,
                      const Bytes& body) {
  DuvHeaderBytes header =
      duv_header_pack({static_cast<std::uint32_t>(body.size() + kDuvHeaderSize - kDuvSizeBias),
                       width, height, frames});
  Bytes file(kDuvHeaderSize + body.size());
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(body.begin(), body.end(), file.begin() + kDuvHeaderSize);
  return file;
}
