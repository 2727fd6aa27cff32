// Unsigned 16-, 32- and 64-bit values in little- or big-endian byte order at any byte address.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "byte_order.h supports little- and big-endian hosts");

// Each value is a copy of its bytes, swapped when the host holds values in the
// other order: the compiler makes one unaligned load or store of it. Plain
// inline functions rather than templates: GCC optimises an inline function
// before it inlines it into the hot bit-reading loops, which then compile
// exactly as with the bytes copied and swapped by hand (a template version
// compiles the DUV macroblock walk differently).
namespace byte_order_detail {

// Whether values stored little- or big-endian must be swapped on this host.
constexpr bool kSwapLittle = std::endian::native != std::endian::little;
constexpr bool kSwapBig = std::endian::native != std::endian::big;

inline std::uint16_t swap_if(bool swap, std::uint16_t v) { return swap ? __builtin_bswap16(v) : v; }
inline std::uint32_t swap_if(bool swap, std::uint32_t v) { return swap ? __builtin_bswap32(v) : v; }
inline std::uint64_t swap_if(bool swap, std::uint64_t v) { return swap ? __builtin_bswap64(v) : v; }

// The bytes at p as the host holds a value in memory.
inline std::uint16_t host16(const std::uint8_t* p) {
  std::uint16_t v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint32_t host32(const std::uint8_t* p) {
  std::uint32_t v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint64_t host64(const std::uint8_t* p) {
  std::uint64_t v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// Writes v's bytes as the host holds it in memory to p.
inline void put(std::uint8_t* p, std::uint16_t v) { __builtin_memcpy(p, &v, sizeof v); }
inline void put(std::uint8_t* p, std::uint32_t v) { __builtin_memcpy(p, &v, sizeof v); }
inline void put(std::uint8_t* p, std::uint64_t v) { __builtin_memcpy(p, &v, sizeof v); }

} // namespace byte_order_detail

// The 2, 4 or 8 bytes at p as a little-endian number (least significant byte first).
inline std::uint16_t load_le16(const std::uint8_t* p) {
  return byte_order_detail::swap_if(byte_order_detail::kSwapLittle, byte_order_detail::host16(p));
}
inline std::uint32_t load_le32(const std::uint8_t* p) {
  return byte_order_detail::swap_if(byte_order_detail::kSwapLittle, byte_order_detail::host32(p));
}
inline std::uint64_t load_le64(const std::uint8_t* p) {
  return byte_order_detail::swap_if(byte_order_detail::kSwapLittle, byte_order_detail::host64(p));
}

// The 2, 4 or 8 bytes at p as a big-endian number (most significant byte first).
inline std::uint16_t load_be16(const std::uint8_t* p) {
  return byte_order_detail::swap_if(byte_order_detail::kSwapBig, byte_order_detail::host16(p));
}
inline std::uint32_t load_be32(const std::uint8_t* p) {
  return byte_order_detail::swap_if(byte_order_detail::kSwapBig, byte_order_detail::host32(p));
}
inline std::uint64_t load_be64(const std::uint8_t* p) {
  return byte_order_detail::swap_if(byte_order_detail::kSwapBig, byte_order_detail::host64(p));
}

// Writes value to the 2, 4 or 8 bytes at p, least significant byte first.
inline void store_le16(std::uint8_t* p, std::uint16_t value) {
  byte_order_detail::put(p, byte_order_detail::swap_if(byte_order_detail::kSwapLittle, value));
}
inline void store_le32(std::uint8_t* p, std::uint32_t value) {
  byte_order_detail::put(p, byte_order_detail::swap_if(byte_order_detail::kSwapLittle, value));
}
inline void store_le64(std::uint8_t* p, std::uint64_t value) {
  byte_order_detail::put(p, byte_order_detail::swap_if(byte_order_detail::kSwapLittle, value));
}

// Writes value to the 2, 4 or 8 bytes at p, most significant byte first.
inline void store_be16(std::uint8_t* p, std::uint16_t value) {
  byte_order_detail::put(p, byte_order_detail::swap_if(byte_order_detail::kSwapBig, value));
}
inline void store_be32(std::uint8_t* p, std::uint32_t value) {
  byte_order_detail::put(p, byte_order_detail::swap_if(byte_order_detail::kSwapBig, value));
}
inline void store_be64(std::uint8_t* p, std::uint64_t value) {
  byte_order_detail::put(p, byte_order_detail::swap_if(byte_order_detail::kSwapBig, value));
}
