// Variable-length codes of MPEG video (ISO/IEC 13818-2 Annex B) needed for
// intra pictures: macroblock_address_increment (B-1), macroblock_type in
// I-pictures (B-2), motion_code (B-10), dct_dc_size for luminance (B-12) and
// chrominance (B-13), and DCT coefficients tables zero (B-14) and one (B-15).
//
// The tables are kept as data (code strings with their values, exactly as
// the standard lists them) in vlc_tables.cpp; lookup arrays are derived from
// them at compile time.
//
// Lookups work on a peeked window: a 32-bit value holding the next bits of
// the stream with the first one in bit 31. Only the leading bits a code
// needs are looked at; a lookup result is trustworthy when the window holds
// at least the table's maximum length (the k*MaxBits constants) of real
// stream bits, or at least the returned length. A returned length of 0 means
// that no code of the table starts the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A code to write: its bits right-aligned in code, length bits long.
struct VlcCode {
  std::uint16_t code;
  std::uint8_t length;
};

// A decoded code: its value and its length in bits (0: no code matched).
struct VlcMatch {
  std::int16_t value;
  std::uint8_t length;
};

// --- Table B-1: macroblock_address_increment -------------------------------

// Longest code of Table B-1 (and of macroblock_escape / macroblock_stuffing).
inline constexpr int kAddressIncrementMaxBits = 11;
// macroblock_escape (0000 0001 000): adds 33 to the increment that follows.
inline constexpr VlcCode kMacroblockEscape = {0x008, 11};
// What each macroblock_escape adds to the increment.
inline constexpr int kMacroblockEscapeIncrement = 33;
// macroblock_stuffing of MPEG-1 streams (0000 0001 111): carries nothing.
inline constexpr VlcCode kMacroblockStuffing = {0x00F, 11};

// The increment 1..33 whose code starts the window (escape and stuffing are
// not part of this lookup and give length 0).
VlcMatch vlc_address_increment(std::uint32_t window);
// The code of an increment 1..33.
VlcCode vlc_address_increment_code(int increment);

// --- Table B-2: macroblock_type in I-pictures ------------------------------

inline constexpr int kMacroblockTypeIntraMaxBits = 2;
// Values of the I-picture macroblock types.
inline constexpr int kMacroblockIntra = 0;          // code 1
inline constexpr int kMacroblockIntraQuantiser = 1; // code 01

// kMacroblockIntra or kMacroblockIntraQuantiser; length 0 when the window
// starts with 00.
VlcMatch vlc_macroblock_type_intra(std::uint32_t window);
// The code of kMacroblockIntra or kMacroblockIntraQuantiser.
VlcCode vlc_macroblock_type_intra_code(int type);

// --- Table B-10: motion_code -----------------------------------------------

// Longest motion_code including its sign bit.
inline constexpr int kMotionCodeMaxBits = 11;
// motion_code -16..16; the length includes the sign bit (none for 0).
VlcMatch vlc_motion_code(std::uint32_t window);

// --- Tables B-12 and B-13: dct_dc_size -------------------------------------

// Longest code of each table.
inline constexpr int kDctDcSizeLuminanceMaxBits = 9;
inline constexpr int kDctDcSizeChrominanceMaxBits = 10;
inline constexpr int kDctDcSizeMaxBits = 10;
inline constexpr int kDctDcSizeLargest = 11;

// dct_dc_size 0..11 of a luminance block (component 0, Table B-12) or a
// chrominance block (component 1 or 2, Table B-13).
VlcMatch vlc_dct_dc_size(int component, std::uint32_t window);
// The dct_dc_size code of size 0..11 for the component.
inline VlcCode vlc_dct_dc_size_code(int component, int size);

// --- Tables B-14 and B-15: DCT coefficients --------------------------------

enum class DctTable : std::uint8_t { zero = 0, one = 1 }; // B-14, B-15

enum class DctCodeKind : std::uint8_t { none = 0, coefficient, end_of_block, escape };

// Longest coefficient code without its sign bit; with the sign bit one more.
inline constexpr int kDctCoefficientMaxBits = 16;
// The escape code 0000 01 of both tables; 6-bit run and the level follow it.
inline constexpr VlcCode kDctEscape = {0x01, 6};
// end_of_block: 10 in Table B-14, 0110 in Table B-15.
inline constexpr VlcCode kDctEndOfBlockZero = {0x2, 2};
inline constexpr VlcCode kDctEndOfBlockOne = {0x6, 4};

// A decoded coefficient code. For a coefficient, length counts the code
// without its sign bit (the bit right after it: 0 positive, 1 negative), and
// run / level give its meaning. For end_of_block and escape, length is that
// code's own length. Kind none: no code of the table starts the window.
struct DctMatch {
  std::uint8_t run;
  std::uint8_t level;
  std::uint8_t length;
  DctCodeKind kind;
};

// The code that starts the window in Table B-14 (in its form for every
// coefficient but the first of a non-intra block: run 0, level 1 is 11s) or
// Table B-15.
DctMatch vlc_dct_coefficient(DctTable table, std::uint32_t window);
// The end_of_block code of the table.
VlcCode vlc_dct_end_of_block(DctTable table);

// One coefficient code of a table: the code without its sign bit, run, level.
struct DctCode {
  std::uint16_t code;
  std::uint8_t length;
  std::uint8_t run;
  std::uint8_t level;
};
inline constexpr std::size_t kDctCodeCount = 111;
// The largest level a coefficient code of either table carries.
inline constexpr int kDctCodeLargestLevel = 40;
// The code (without its sign bit) of run 0..63 and level 1.. in the table;
// length 0 when the table has none (the coefficient then takes an escape).
VlcCode vlc_dct_coefficient_code(DctTable table, int run, int level);
// Every coefficient code of the table, by run and then level (end_of_block
// and escape are not listed).
const std::array<DctCode, kDctCodeCount>& vlc_dct_codes(DctTable table);

// --- Lookup arrays behind the inline helpers -------------------------------

namespace vlc_detail {

// Entry of a small direct lookup: value and length (0: no code).
struct SmallEntry {
  std::int8_t value;
  std::uint8_t length;
};

// Direct lookups indexed by the window's leading bits.
extern const std::array<SmallEntry, 1 << kAddressIncrementMaxBits> kAddressIncrementLookup;
extern const std::array<SmallEntry, 1 << kMotionCodeMaxBits> kMotionCodeLookup;
extern const std::array<std::array<SmallEntry, 1 << kDctDcSizeMaxBits>, 2> kDctDcSizeLookup;
// The dct_dc_size codes by component (luminance, chrominance) and size.
extern const std::array<std::array<VlcCode, kDctDcSizeLargest + 1>, 2> kDctDcSizeCodes;

// DCT coefficient lookup in two levels: the first indexed by the window's
// leading 10 bits holds every code that is decided by them; windows that
// start with seven zero bits use the second, indexed by the nine bits after
// those zeros.
inline constexpr int kDctFirstBits = 10;
inline constexpr int kDctLeadingZeros = 7;
inline constexpr int kDctSecondBits = 9;
extern const std::array<std::array<DctMatch, 1 << kDctFirstBits>, 2> kDctFirstLookup;
extern const std::array<std::array<DctMatch, 1 << kDctSecondBits>, 2> kDctSecondLookup;

} // namespace vlc_detail

inline VlcMatch vlc_address_increment(std::uint32_t window) {
  const auto& e = vlc_detail::kAddressIncrementLookup[window >> (32 - kAddressIncrementMaxBits)];
  return {e.value, e.length};
}

inline VlcMatch vlc_macroblock_type_intra(std::uint32_t window) {
  if (window & 0x80000000u)
    return {kMacroblockIntra, 1};
  if (window & 0x40000000u)
    return {kMacroblockIntraQuantiser, 2};
  return {0, 0};
}

inline VlcMatch vlc_motion_code(std::uint32_t window) {
  const auto& e = vlc_detail::kMotionCodeLookup[window >> (32 - kMotionCodeMaxBits)];
  return {e.value, e.length};
}

inline VlcMatch vlc_dct_dc_size(int component, std::uint32_t window) {
  const auto& e = vlc_detail::kDctDcSizeLookup[component != 0][window >> (32 - kDctDcSizeMaxBits)];
  return {e.value, e.length};
}

inline VlcCode vlc_dct_dc_size_code(int component, int size) {
  return vlc_detail::kDctDcSizeCodes[component != 0][size];
}

inline DctMatch vlc_dct_coefficient(DctTable table, std::uint32_t window) {
  using namespace vlc_detail;
  const int t = static_cast<int>(table);
  if ((window >> (32 - kDctLeadingZeros)) != 0)
    return kDctFirstLookup[t][window >> (32 - kDctFirstBits)];
  return kDctSecondLookup[t][(window << kDctLeadingZeros) >> (32 - kDctSecondBits)];
}

inline VlcCode vlc_dct_end_of_block(DctTable table) {
  return table == DctTable::zero ? kDctEndOfBlockZero : kDctEndOfBlockOne;
}
