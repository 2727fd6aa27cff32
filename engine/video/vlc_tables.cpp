/*
 * Holds variable-length code tables of MPEG video as printed bit strings and turns them into
 * arrays at compile time. For decoding, a code is spread over all indexes that begin with its
 * bits, so one access with the next bits of the stream gives both the value and the code's length;
 * DCT coefficients take two such levels. For encoding, the same strings become pairs of code and
 * length, found by value or by run and level. A change to a string therefore reaches both
 * directions.
 */
#include "engine/video/vlc_tables.h"

#include <array>
#include <cstddef>

namespace {

// A code as the standard prints it: '0' and '1', spaces for readability.
struct Bits {
  // The bits right-aligned. Leading zeros survive only in length: "0001 1" is code 3, length 5,
  // while "011" is code 3, length 3. The longest strings here have 16 digits and just fit.
  std::uint16_t code;
  std::uint8_t length;
};

constexpr Bits parse_bits(const char* text) {
  Bits b{0, 0};
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ' ')
      continue;
    b.code = static_cast<std::uint16_t>((b.code << 1) | (*p == '1' ? 1 : 0));
    ++b.length;
  }
  return b;
}

// The lookups for decoding read value, but make_codes goes by position alone, so the rows of the
// address increment and DC size tables must stay in order without gaps.
struct ValueCode {
  const char* bits;
  int value;
};

// Run is the number of zero coefficients before this one and level is its magnitude. Both DCT
// tables must have kDctCodeCount rows, or kDctCodes does not compile.
struct RunLevelCode {
  const char* bits; // without the sign bit
  int run;
  int level;
};

// Table B-1, in order of increment.
constexpr ValueCode kAddressIncrement[] = {
    {"1", 1},
    {"011", 2},
    {"010", 3},
    {"0011", 4},
    {"0010", 5},
    {"0001 1", 6},
    {"0001 0", 7},
    {"0000 111", 8},
    {"0000 110", 9},
    {"0000 1011", 10},
    {"0000 1010", 11},
    {"0000 1001", 12},
    {"0000 1000", 13},
    {"0000 0111", 14},
    {"0000 0110", 15},
    {"0000 0101 11", 16},
    {"0000 0101 10", 17},
    {"0000 0101 01", 18},
    {"0000 0101 00", 19},
    {"0000 0100 11", 20},
    {"0000 0100 10", 21},
    {"0000 0100 011", 22},
    {"0000 0100 010", 23},
    {"0000 0100 001", 24},
    {"0000 0100 000", 25},
    {"0000 0011 111", 26},
    {"0000 0011 110", 27},
    {"0000 0011 101", 28},
    {"0000 0011 100", 29},
    {"0000 0011 011", 30},
    {"0000 0011 010", 31},
    {"0000 0011 001", 32},
    {"0000 0011 000", 33},
};

// Table B-10 without the sign bit, in order of magnitude (0 has no sign).
constexpr ValueCode kMotionCode[] = {
    {"1", 0},
    {"01", 1},
    {"001", 2},
    {"0001", 3},
    {"0000 11", 4},
    {"0000 101", 5},
    {"0000 100", 6},
    {"0000 011", 7},
    {"0000 0101 1", 8},
    {"0000 0101 0", 9},
    {"0000 0100 1", 10},
    {"0000 0100 01", 11},
    {"0000 0100 00", 12},
    {"0000 0011 11", 13},
    {"0000 0011 10", 14},
    {"0000 0011 01", 15},
    {"0000 0011 00", 16},
};

// Tables B-12 and B-13, in order of dct_dc_size.
constexpr ValueCode kDctDcSize[2][12] = {
    {{"100", 0},
     {"00", 1},
     {"01", 2},
     {"101", 3},
     {"110", 4},
     {"1110", 5},
     {"1111 0", 6},
     {"1111 10", 7},
     {"1111 110", 8},
     {"1111 1110", 9},
     {"1111 1111 0", 10},
     {"1111 1111 1", 11}},
    {{"00", 0},
     {"01", 1},
     {"10", 2},
     {"110", 3},
     {"1110", 4},
     {"1111 0", 5},
     {"1111 10", 6},
     {"1111 110", 7},
     {"1111 1110", 8},
     {"1111 1111 0", 9},
     {"1111 1111 10", 10},
     {"1111 1111 11", 11}},
};

// Table B-14 without sign bits, by run and then level; run 0, level 1 in the
// form for every coefficient but the first of a non-intra block.
constexpr RunLevelCode kDctZero[] = {
    {"11", 0, 1},
    {"0100", 0, 2},
    {"0010 1", 0, 3},
    {"0000 110", 0, 4},
    {"0010 0110", 0, 5},
    {"0010 0001", 0, 6},
    {"0000 0010 10", 0, 7},
    {"0000 0001 1101", 0, 8},
    {"0000 0001 1000", 0, 9},
    {"0000 0001 0011", 0, 10},
    {"0000 0001 0000", 0, 11},
    {"0000 0000 1101 0", 0, 12},
    {"0000 0000 1100 1", 0, 13},
    {"0000 0000 1100 0", 0, 14},
    {"0000 0000 1011 1", 0, 15},
    {"0000 0000 0111 11", 0, 16},
    {"0000 0000 0111 10", 0, 17},
    {"0000 0000 0111 01", 0, 18},
    {"0000 0000 0111 00", 0, 19},
    {"0000 0000 0110 11", 0, 20},
    {"0000 0000 0110 10", 0, 21},
    {"0000 0000 0110 01", 0, 22},
    {"0000 0000 0110 00", 0, 23},
    {"0000 0000 0101 11", 0, 24},
    {"0000 0000 0101 10", 0, 25},
    {"0000 0000 0101 01", 0, 26},
    {"0000 0000 0101 00", 0, 27},
    {"0000 0000 0100 11", 0, 28},
    {"0000 0000 0100 10", 0, 29},
    {"0000 0000 0100 01", 0, 30},
    {"0000 0000 0100 00", 0, 31},
    {"0000 0000 0011 000", 0, 32},
    {"0000 0000 0010 111", 0, 33},
    {"0000 0000 0010 110", 0, 34},
    {"0000 0000 0010 101", 0, 35},
    {"0000 0000 0010 100", 0, 36},
    {"0000 0000 0010 011", 0, 37},
    {"0000 0000 0010 010", 0, 38},
    {"0000 0000 0010 001", 0, 39},
    {"0000 0000 0010 000", 0, 40},
    {"011", 1, 1},
    {"0001 10", 1, 2},
    {"0010 0101", 1, 3},
    {"0000 0011 00", 1, 4},
    {"0000 0001 1011", 1, 5},
    {"0000 0000 1011 0", 1, 6},
    {"0000 0000 1010 1", 1, 7},
    {"0000 0000 0011 111", 1, 8},
    {"0000 0000 0011 110", 1, 9},
    {"0000 0000 0011 101", 1, 10},
    {"0000 0000 0011 100", 1, 11},
    {"0000 0000 0011 011", 1, 12},
    {"0000 0000 0011 010", 1, 13},
    {"0000 0000 0011 001", 1, 14},
    {"0000 0000 0001 0011", 1, 15},
    {"0000 0000 0001 0010", 1, 16},
    {"0000 0000 0001 0001", 1, 17},
    {"0000 0000 0001 0000", 1, 18},
    {"0101", 2, 1},
    {"0000 100", 2, 2},
    {"0000 0010 11", 2, 3},
    {"0000 0001 0100", 2, 4},
    {"0000 0000 1010 0", 2, 5},
    {"0011 1", 3, 1},
    {"0010 0100", 3, 2},
    {"0000 0001 1100", 3, 3},
    {"0000 0000 1001 1", 3, 4},
    {"0011 0", 4, 1},
    {"0000 0011 11", 4, 2},
    {"0000 0001 0010", 4, 3},
    {"0001 11", 5, 1},
    {"0000 0010 01", 5, 2},
    {"0000 0000 1001 0", 5, 3},
    {"0001 01", 6, 1},
    {"0000 0001 1110", 6, 2},
    {"0000 0000 0001 0100", 6, 3},
    {"0001 00", 7, 1},
    {"0000 0001 0101", 7, 2},
    {"0000 111", 8, 1},
    {"0000 0001 0001", 8, 2},
    {"0000 101", 9, 1},
    {"0000 0000 1000 1", 9, 2},
    {"0010 0111", 10, 1},
    {"0000 0000 1000 0", 10, 2},
    {"0010 0011", 11, 1},
    {"0000 0000 0001 1010", 11, 2},
    {"0010 0010", 12, 1},
    {"0000 0000 0001 1001", 12, 2},
    {"0010 0000", 13, 1},
    {"0000 0000 0001 1000", 13, 2},
    {"0000 0011 10", 14, 1},
    {"0000 0000 0001 0111", 14, 2},
    {"0000 0011 01", 15, 1},
    {"0000 0000 0001 0110", 15, 2},
    {"0000 0010 00", 16, 1},
    {"0000 0000 0001 0101", 16, 2},
    {"0000 0001 1111", 17, 1},
    {"0000 0001 1010", 18, 1},
    {"0000 0001 1001", 19, 1},
    {"0000 0001 0111", 20, 1},
    {"0000 0001 0110", 21, 1},
    {"0000 0000 1111 1", 22, 1},
    {"0000 0000 1111 0", 23, 1},
    {"0000 0000 1110 1", 24, 1},
    {"0000 0000 1110 0", 25, 1},
    {"0000 0000 1101 1", 26, 1},
    {"0000 0000 0001 1111", 27, 1},
    {"0000 0000 0001 1110", 28, 1},
    {"0000 0000 0001 1101", 29, 1},
    {"0000 0000 0001 1100", 30, 1},
    {"0000 0000 0001 1011", 31, 1},
};

// Table B-15 without sign bits, by run and then level.
constexpr RunLevelCode kDctOne[] = {
    {"10", 0, 1},
    {"110", 0, 2},
    {"0111", 0, 3},
    {"1110 0", 0, 4},
    {"1110 1", 0, 5},
    {"0001 01", 0, 6},
    {"0001 00", 0, 7},
    {"1111 011", 0, 8},
    {"1111 100", 0, 9},
    {"0010 0011", 0, 10},
    {"0010 0010", 0, 11},
    {"1111 1010", 0, 12},
    {"1111 1011", 0, 13},
    {"1111 1110", 0, 14},
    {"1111 1111", 0, 15},
    {"0000 0000 0111 11", 0, 16},
    {"0000 0000 0111 10", 0, 17},
    {"0000 0000 0111 01", 0, 18},
    {"0000 0000 0111 00", 0, 19},
    {"0000 0000 0110 11", 0, 20},
    {"0000 0000 0110 10", 0, 21},
    {"0000 0000 0110 01", 0, 22},
    {"0000 0000 0110 00", 0, 23},
    {"0000 0000 0101 11", 0, 24},
    {"0000 0000 0101 10", 0, 25},
    {"0000 0000 0101 01", 0, 26},
    {"0000 0000 0101 00", 0, 27},
    {"0000 0000 0100 11", 0, 28},
    {"0000 0000 0100 10", 0, 29},
    {"0000 0000 0100 01", 0, 30},
    {"0000 0000 0100 00", 0, 31},
    {"0000 0000 0011 000", 0, 32},
    {"0000 0000 0010 111", 0, 33},
    {"0000 0000 0010 110", 0, 34},
    {"0000 0000 0010 101", 0, 35},
    {"0000 0000 0010 100", 0, 36},
    {"0000 0000 0010 011", 0, 37},
    {"0000 0000 0010 010", 0, 38},
    {"0000 0000 0010 001", 0, 39},
    {"0000 0000 0010 000", 0, 40},
    {"010", 1, 1},
    {"0011 0", 1, 2},
    {"1111 001", 1, 3},
    {"0010 0111", 1, 4},
    {"0010 0000", 1, 5},
    {"0000 0000 1011 0", 1, 6},
    {"0000 0000 1010 1", 1, 7},
    {"0000 0000 0011 111", 1, 8},
    {"0000 0000 0011 110", 1, 9},
    {"0000 0000 0011 101", 1, 10},
    {"0000 0000 0011 100", 1, 11},
    {"0000 0000 0011 011", 1, 12},
    {"0000 0000 0011 010", 1, 13},
    {"0000 0000 0011 001", 1, 14},
    {"0000 0000 0001 0011", 1, 15},
    {"0000 0000 0001 0010", 1, 16},
    {"0000 0000 0001 0001", 1, 17},
    {"0000 0000 0001 0000", 1, 18},
    {"0010 1", 2, 1},
    {"0000 111", 2, 2},
    {"1111 1100", 2, 3},
    {"0000 0011 00", 2, 4},
    {"0000 0000 1010 0", 2, 5},
    {"0011 1", 3, 1},
    {"0010 0110", 3, 2},
    {"0000 0001 1100", 3, 3},
    {"0000 0000 1001 1", 3, 4},
    {"0001 10", 4, 1},
    {"1111 1101", 4, 2},
    {"0000 0001 0010", 4, 3},
    {"0001 11", 5, 1},
    {"0000 0010 0", 5, 2},
    {"0000 0000 1001 0", 5, 3},
    {"0000 110", 6, 1},
    {"0000 0001 1110", 6, 2},
    {"0000 0000 0001 0100", 6, 3},
    {"0000 100", 7, 1},
    {"0000 0001 0101", 7, 2},
    {"0000 101", 8, 1},
    {"0000 0001 0001", 8, 2},
    {"1111 000", 9, 1},
    {"0000 0000 1000 1", 9, 2},
    {"1111 010", 10, 1},
    {"0000 0000 1000 0", 10, 2},
    {"0010 0001", 11, 1},
    {"0000 0000 0001 1010", 11, 2},
    {"0010 0101", 12, 1},
    {"0000 0000 0001 1001", 12, 2},
    {"0010 0100", 13, 1},
    {"0000 0000 0001 1000", 13, 2},
    {"0000 0010 1", 14, 1},
    {"0000 0000 0001 0111", 14, 2},
    {"0000 0011 1", 15, 1},
    {"0000 0000 0001 0110", 15, 2},
    {"0000 0011 01", 16, 1},
    {"0000 0000 0001 0101", 16, 2},
    {"0000 0001 1111", 17, 1},
    {"0000 0001 1010", 18, 1},
    {"0000 0001 1001", 19, 1},
    {"0000 0001 0111", 20, 1},
    {"0000 0001 0110", 21, 1},
    {"0000 0000 1111 1", 22, 1},
    {"0000 0000 1111 0", 23, 1},
    {"0000 0000 1110 1", 24, 1},
    {"0000 0000 1110 0", 25, 1},
    {"0000 0000 1101 1", 26, 1},
    {"0000 0000 0001 1111", 27, 1},
    {"0000 0000 0001 1110", 28, 1},
    {"0000 0000 0001 1101", 29, 1},
    {"0000 0000 0001 1100", 30, 1},
    {"0000 0000 0001 1011", 31, 1},
};

using vlc_detail::SmallEntry;

// Fills every index of a lookup of index_bits whose leading bits are the code.
template <class Entry, std::size_t N>
constexpr void fill_code(std::array<Entry, N>& lookup, int index_bits, Bits b, Entry e) {
  // Index bits behind the code, which may take any value. With a 5-bit index, "011" (code 3,
  // length 3) leaves 2 free bits, starts at 3 << 2 = 12 and fills 12 to 15. A code longer than the
  // index would make this negative, and the shift would then stop the build.
  const int free_bits = index_bits - b.length;
  const std::size_t first = static_cast<std::size_t>(b.code) << free_bits;
  // No code is the beginning of another in its table, so these ranges do not overlap and the order
  // of filling does not matter.
  for (std::size_t i = 0; i < (std::size_t{1} << free_bits); ++i)
    lookup[first + i] = e;
}

template <int IndexBits, std::size_t N>
consteval std::array<SmallEntry, std::size_t{1} << IndexBits>
make_small_lookup(const ValueCode (&codes)[N]) {
  // Indexes that begin with no listed code keep this value-initialised entry. In an 11-bit index
  // for the address increment these are 0 to 23, as the lowest code, "0000 0011 000", is 24.
  std::array<SmallEntry, std::size_t{1} << IndexBits> lookup{};
  for (const ValueCode& c : codes) {
    const Bits b = parse_bits(c.bits);
    fill_code(lookup, IndexBits, b,
              SmallEntry{static_cast<std::int8_t>(c.value), static_cast<std::uint8_t>(b.length)});
  }
  return lookup;
}

// motion_code: nonzero magnitudes take their sign bit as one more code bit.
consteval std::array<SmallEntry, 1 << kMotionCodeMaxBits> make_motion_lookup() {
  std::array<SmallEntry, 1 << kMotionCodeMaxBits> lookup{};
  for (const ValueCode& c : kMotionCode) {
    const Bits b = parse_bits(c.bits);
    // Zero has no sign bit, so "1" goes in as it stands and covers the upper half of the lookup.
    if (c.value == 0) {
      fill_code(lookup, kMotionCodeMaxBits, b, SmallEntry{0, b.length});
      continue;
    }
    // The sign becomes the lowest bit, 1 for negative: "01" with value 1 turns into "010" for +1
    // and "011" for -1, both of length 3. The longest magnitude code has 10 bits, so the index
    // needs at least 11.
    for (int sign = 0; sign < 2; ++sign) {
      const Bits signed_bits{static_cast<std::uint16_t>((b.code << 1) | sign),
                             static_cast<std::uint8_t>(b.length + 1)};
      const int value = sign != 0 ? -c.value : c.value;
      fill_code(lookup, kMotionCodeMaxBits, signed_bits,
                SmallEntry{static_cast<std::int8_t>(value), signed_bits.length});
    }
  }
  return lookup;
}

// Builds the first level of the DCT lookup. Run and level are 0 for the end of block and escape
// codes, so a reader must go by the entry's kind to tell what it has found.
template <std::size_t N>
consteval std::array<DctMatch, 1 << vlc_detail::kDctFirstBits>
make_dct_first(const RunLevelCode (&codes)[N], Bits end_of_block) {
  using namespace vlc_detail;
  std::array<DctMatch, 1 << kDctFirstBits> lookup{};
  for (const RunLevelCode& c : codes) {
    const Bits b = parse_bits(c.bits);
    // Longer codes are left to make_dct_second, which takes just those that begin with
    // kDctLeadingZeros zeros. A long code without that many zeros would be in neither lookup, so
    // the two constants have to fit the tables together.
    if (b.length <= kDctFirstBits)
      fill_code(lookup, kDctFirstBits, b,
                DctMatch{static_cast<std::uint8_t>(c.run), static_cast<std::uint8_t>(c.level),
                         b.length, DctCodeKind::coefficient});
  }
  // The end of block code comes as a parameter because it differs by table: in kDctOne "10" is
  // already run 0, level 1, while kDctZero leaves "10" free. The escape code is shared.
  fill_code(lookup, kDctFirstBits, end_of_block,
            DctMatch{0, 0, end_of_block.length, DctCodeKind::end_of_block});
  const Bits escape{kDctEscape.code, kDctEscape.length};
  fill_code(lookup, kDctFirstBits, escape, DctMatch{0, 0, escape.length, DctCodeKind::escape});
  return lookup;
}

// Builds the second level, for codes that open with kDctLeadingZeros zeros. Those zeros are left
// out of the index, which consists of the kDctSecondBits bits behind them.
template <std::size_t N>
consteval std::array<DctMatch, 1 << vlc_detail::kDctSecondBits>
make_dct_second(const RunLevelCode (&codes)[N]) {
  using namespace vlc_detail;
  std::array<DctMatch, 1 << kDctSecondBits> lookup{};
  for (const RunLevelCode& c : codes) {
    const Bits b = parse_bits(c.bits);
    // The length is tested first, as a shorter code would make the shift count negative. The shift
    // leaves the leading bits alone. If kDctLeadingZeros were 6, "0000 0010 10" (code 10, length
    // 10) would give 10 >> 4 = 0 and stay, while "0000 110" (code 6, length 7) would give 6 >> 1 =
    // 3 and be skipped.
    if (b.length < kDctLeadingZeros || (b.code >> (b.length - kDctLeadingZeros)) != 0)
      continue; // decided by the first level
    // Dropping leading zeros leaves the number as it is, so only the length shrinks.
    const Bits rest{static_cast<std::uint16_t>(b.code),
                    static_cast<std::uint8_t>(b.length - kDctLeadingZeros)};
    // The entry keeps the full length, leading zeros included, and not that of rest, so a reader
    // can pass over the whole code in one step. The sign bit is not counted in it.
    fill_code(lookup, kDctSecondBits, rest,
              DctMatch{static_cast<std::uint8_t>(c.run), static_cast<std::uint8_t>(c.level),
                       b.length, DctCodeKind::coefficient});
  }
  return lookup;
}

} // namespace

namespace vlc_detail {

constexpr std::array<SmallEntry, 1 << kAddressIncrementMaxBits> kAddressIncrementLookup =
    make_small_lookup<kAddressIncrementMaxBits>(kAddressIncrement);
constexpr std::array<SmallEntry, 1 << kMotionCodeMaxBits> kMotionCodeLookup = make_motion_lookup();
// Luminance sizes (B-12) come first, chrominance sizes (B-13) second; kDctDcSizeCodes has the same
// order.
constexpr std::array<std::array<SmallEntry, 1 << kDctDcSizeMaxBits>, 2> kDctDcSizeLookup = {
    make_small_lookup<kDctDcSizeMaxBits>(kDctDcSize[0]),
    make_small_lookup<kDctDcSizeMaxBits>(kDctDcSize[1])};
// Index 0 is built from kDctZero and index 1 from kDctOne. The second level and kDctCodes keep
// this order, so one table number serves for all of them.
constexpr std::array<std::array<DctMatch, 1 << kDctFirstBits>, 2> kDctFirstLookup = {
    make_dct_first(kDctZero, Bits{kDctEndOfBlockZero.code, kDctEndOfBlockZero.length}),
    make_dct_first(kDctOne, Bits{kDctEndOfBlockOne.code, kDctEndOfBlockOne.length})};
constexpr std::array<std::array<DctMatch, 1 << kDctSecondBits>, 2> kDctSecondLookup = {
    make_dct_second(kDctZero), make_dct_second(kDctOne)};

} // namespace vlc_detail

namespace {

// Position i gets the code of row i and the value column is ignored, so a table whose values do
// not begin at 0 needs an offset when it is indexed by value.
template <std::size_t N> consteval std::array<VlcCode, N> make_codes(const ValueCode (&codes)[N]) {
  std::array<VlcCode, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const Bits b = parse_bits(codes[i].bits);
    out[i] = VlcCode{b.code, b.length};
  }
  return out;
}

template <std::size_t N>
consteval std::array<DctCode, N> make_dct_codes(const RunLevelCode (&codes)[N]) {
  std::array<DctCode, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const Bits b = parse_bits(codes[i].bits);
    out[i] = DctCode{b.code, b.length, static_cast<std::uint8_t>(codes[i].run),
                     static_cast<std::uint8_t>(codes[i].level)};
  }
  return out;
}

constexpr std::array<std::array<DctCode, kDctCodeCount>, 2> kDctCodes = {make_dct_codes(kDctZero),
                                                                         make_dct_codes(kDctOne)};
constexpr auto kAddressIncrementCodes = make_codes(kAddressIncrement);

} // namespace

// Row 0 holds increment 1: 1 gives code 1, length 1, and 33 gives code 24, length 11. The
// increment has to be within 1 to 33, as it is used as an index directly.
VlcCode vlc_address_increment_code(int increment) { return kAddressIncrementCodes[increment - 1]; }

// Both codes are the number 1 and differ just in length: "01" for the type with a quantiser, "1"
// for any other value of type.
VlcCode vlc_macroblock_type_intra_code(int type) {
  return type == kMacroblockIntraQuantiser ? VlcCode{1, 2} : VlcCode{1, 1};
}

namespace vlc_detail {

// Indexed by table and then by size, with no offset because sizes begin at 0: [0][3] is "101",
// code 5, length 3.
constexpr std::array<std::array<VlcCode, kDctDcSizeLargest + 1>, 2> kDctDcSizeCodes = {
    make_codes(kDctDcSize[0]), make_codes(kDctDcSize[1])};

} // namespace vlc_detail

// The reference is to a compile-time array that lives as long as the program. The numeric value of
// the DctTable enumerator is the index, so it must match the order of kDctCodes.
const std::array<DctCode, kDctCodeCount>& vlc_dct_codes(DctTable table) {
  return kDctCodes[static_cast<int>(table)];
}

namespace {

using CodesByRunAndLevel = std::array<std::array<VlcCode, kDctCodeLargestLevel + 1>, 64>;

// Turns the list into a grid, so that a run and level pair finds its code without a search.
// Evaluated at compile time, it fails the build if a row's level exceeds kDctCodeLargestLevel.
// Pairs without a row keep the value-initialised code.
constexpr CodesByRunAndLevel
codes_by_run_and_level(const std::array<DctCode, kDctCodeCount>& codes) {
  CodesByRunAndLevel out{};
  for (const DctCode& c : codes)
    out[c.run][c.level] = {c.code, c.length};
  return out;
}

constexpr std::array<CodesByRunAndLevel, 2> kDctCodesByRunAndLevel = {
    codes_by_run_and_level(kDctCodes[0]), codes_by_run_and_level(kDctCodes[1])};

} // namespace

VlcCode vlc_dct_coefficient_code(DctTable table, int run, int level) {
  // Keeps the indexes inside the grid. Level is a magnitude, so a negative one also gets length 0,
  // and the sign bit is not part of the result. A pair within bounds may still have no code, such
  // as run 40 with level 1. In the table from kDctZero, run 1 with level 2 is "0001 10": code 6,
  // length 6.
  if (run < 0 || run > 63 || level < 1 || level > kDctCodeLargestLevel)
    return {0, 0};
  return kDctCodesByRunAndLevel[static_cast<int>(table)][run][level];
}
