// Hand-built MPEG video elementary streams for the checker's tests: only the
// headers the checker reads are filled in, the rest of each unit is a few
// filler bytes without start codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bit_writer.h"
#include "tests/support/files.h"

namespace video_test {

struct SequenceFields {
  std::uint32_t width = 352;
  std::uint32_t height = 240;
  std::uint32_t frame_rate_code = 3; // 25 frames per second
  std::uint32_t bit_rate_value = 3000;
  std::uint32_t marker = 1;
  std::uint32_t vbv_buffer_size_value = 20;
};

inline void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

inline Bytes start_code(std::uint8_t value) { return {0x00, 0x00, 0x01, value}; }

inline Bytes sequence_header(const SequenceFields& f) {
  BitWriter w;
  w.put(0x1B3, 32);
  w.put(f.width, 12);
  w.put(f.height, 12);
  w.put(1, 4); // aspect ratio
  w.put(f.frame_rate_code, 4);
  w.put(f.bit_rate_value, 18);
  w.put(f.marker, 1);
  w.put(f.vbv_buffer_size_value, 10);
  w.put(0, 3); // constrained, no matrices
  return w.bytes();
}

// A sequence extension with a profile and level indication (0x48 Main@Main).
inline Bytes sequence_extension(std::uint32_t profile_and_level) {
  BitWriter w;
  w.put(0x1B5, 32);
  w.put(1, 4);
  w.put(profile_and_level, 8);
  w.put(0x0A0A0A, 24); // the rest of the extension
  return w.bytes();
}

inline Bytes gop_header() {
  Bytes b = start_code(0xB8);
  append(b, {0x00, 0x08, 0x00, 0x00});
  return b;
}

// A picture header and a little slice-like filler.
inline Bytes picture(std::uint32_t temporal_reference, std::uint32_t type) {
  BitWriter w;
  w.put(0x100, 32);
  w.put(temporal_reference, 10);
  w.put(type, 3);
  w.put(0xFFFF, 16); // vbv_delay
  w.put(0, 3);
  Bytes b = w.bytes();
  append(b, start_code(0x01));
  append(b, {0x12, 0x34, 0x56, 0x78, 0x9A});
  return b;
}

// One picture in stream order: its temporal reference and coding type (1 I,
// 2 P, 3 B, 4 D); a temporal reference of -1 starts a new group of pictures.
struct Pic {
  int temporal_reference;
  std::uint32_t type;
};
inline constexpr Pic kGop{-1, 0};

// A whole stream: sequence header, optional extension, the pictures (each
// kGop entry a group of pictures header) and optionally the end code.
inline Bytes build_stream(const SequenceFields& f, const std::vector<Pic>& pictures,
                          int profile_and_level = -1, bool end_code = true) {
  Bytes b = sequence_header(f);
  if (profile_and_level >= 0)
    append(b, sequence_extension(static_cast<std::uint32_t>(profile_and_level)));
  for (const Pic& p : pictures) {
    if (p.temporal_reference < 0)
      append(b, gop_header());
    else
      append(b, picture(static_cast<std::uint32_t>(p.temporal_reference), p.type));
  }
  if (end_code)
    append(b, start_code(0xB7));
  return b;
}

// count pictures of one type in one group of pictures, in display order.
inline std::vector<Pic> same_type_pictures(int count, std::uint32_t type) {
  std::vector<Pic> pictures{kGop};
  for (int i = 0; i < count; ++i)
    pictures.push_back({i, type});
  return pictures;
}

} // namespace video_test
