// The MPEG variable-length code tables: every table is prefix-free, fills the
// code space as the standard's tables do (Kraft sums), the lookups find every
// code on any window, and spot values match the printed tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/video/vlc_tables.h"

namespace {

// A window with the code in its leading bits and the given bits after it.
std::uint32_t window_of(VlcCode c, std::uint32_t after = 0) {
  // The shift puts the code's first bit at bit 31: 011 of length 3 becomes 0x60000000. The length
  // must be 1 to 32, since a shift by 32 is undefined.
  const std::uint32_t lead = static_cast<std::uint32_t>(c.code) << (32 - c.length);
  // The trailer moves right by the code's length, so it fills only the bits below the code. A
  // 32-bit code leaves no room for it, and the shift by 32 would be undefined.
  return c.length == 32 ? lead : lead | (after >> c.length);
}

// Dropping b's extra low bits must leave a. Comparing the lengths first keeps the shift from going
// negative. Equal codes of equal length also count as prefixes, so duplicates are caught too.
bool is_prefix(VlcCode a, VlcCode b) {
  return a.length <= b.length && (b.code >> (b.length - a.length)) == a.code;
}

// Goes through ordered pairs, because is_prefix tests one direction only.
void expect_prefix_free(const std::vector<VlcCode>& codes) {
  for (std::size_t i = 0; i < codes.size(); ++i)
    for (std::size_t j = 0; j < codes.size(); ++j)
      if (i != j) {
        EXPECT_FALSE(is_prefix(codes[i], codes[j])) << i << " is a prefix of " << j;
      }
}

// Sum of 2^-length, in units of 2^-16.
std::uint32_t kraft_units(const std::vector<VlcCode>& codes) {
  // A code of length n owns 2^(16-n) of the 65536 windows of 16 bits: 32768 for length 1, one for
  // length 16. Codes longer than 16 bits would make the shift negative.
  std::uint32_t sum = 0;
  for (VlcCode c : codes)
    sum += 1u << (16 - c.length);
  return sum;
}

constexpr std::uint32_t kWhole = 1u << 16;
// Different bits after a code must not change its match; these patterns expose a lookup that lets
// bits past the code's length decide.
constexpr std::uint32_t kTrailers[] = {0x00000000u, 0xFFFFFFFFu, 0x5A5A5A5Au, 0xA5A5A5A5u};

// Element i holds the code of increment i + 1. Escape and stuffing are not among them.
std::vector<VlcCode> address_codes() {
  std::vector<VlcCode> codes;
  for (int i = 1; i <= 33; ++i)
    codes.push_back(vlc_address_increment_code(i));
  return codes;
}

TEST(VlcTables, AddressIncrementCodesRoundTrip) {
  std::vector<VlcCode> codes = address_codes();
  // Escape and stuffing share the code space with the increments, so both the prefix check and the
  // sum need them: 65536 - 512 - 192 = 64832 units.
  codes.push_back(kMacroblockEscape);
  codes.push_back(kMacroblockStuffing);
  expect_prefix_free(codes);
  // Unused: the codes that start with 0000 0000 or 0000 0010, and the six
  // 11-bit codes 0000 0001 001 to 0000 0001 110.
  EXPECT_EQ(kraft_units(codes), kWhole - 2 * (1u << 8) - 6 * (1u << 5));
  for (int i = 1; i <= 33; ++i)
    for (std::uint32_t after : kTrailers) {
      const VlcCode c = vlc_address_increment_code(i);
      const VlcMatch m = vlc_address_increment(window_of(c, after));
      EXPECT_EQ(m.value, i);
      EXPECT_EQ(m.length, c.length);
    }
  // Length 0 means no match. Escape and stuffing give it as well, so a caller has to recognise
  // those two codes itself.
  EXPECT_EQ(vlc_address_increment(window_of(kMacroblockEscape)).length, 0);
  EXPECT_EQ(vlc_address_increment(window_of(kMacroblockStuffing)).length, 0);
  EXPECT_EQ(vlc_address_increment(0).length, 0);
}

TEST(VlcTables, AddressIncrementSpotValues) {
  struct Spot {
    int increment;
    std::uint16_t code;
    std::uint8_t length;
  };
  for (Spot s :
       {Spot{1, 0b1, 1}, Spot{2, 0b011, 3}, Spot{6, 0b00011, 5}, Spot{8, 0b0000111, 7},
        Spot{16, 0b0000010111, 10}, Spot{22, 0b00000100011, 11}, Spot{33, 0b00000011000, 11}}) {
    const VlcCode c = vlc_address_increment_code(s.increment);
    EXPECT_EQ(c.code, s.code) << s.increment;
    EXPECT_EQ(c.length, s.length) << s.increment;
  }
}

TEST(VlcTables, MacroblockTypeIntra) {
  // The windows begin with 1, with 01 and with 00. The ones that follow 01 must not matter, and 00
  // starts neither code.
  EXPECT_EQ(vlc_macroblock_type_intra(0x80000000u).value, kMacroblockIntra);
  EXPECT_EQ(vlc_macroblock_type_intra(0x80000000u).length, 1);
  EXPECT_EQ(vlc_macroblock_type_intra(0x7FFFFFFFu).value, kMacroblockIntraQuantiser);
  EXPECT_EQ(vlc_macroblock_type_intra(0x7FFFFFFFu).length, 2);
  EXPECT_EQ(vlc_macroblock_type_intra(0x3FFFFFFFu).length, 0);
  // Both codes have the value 1, so only the length tells 01 from 1.
  const VlcCode q = vlc_macroblock_type_intra_code(kMacroblockIntraQuantiser);
  EXPECT_EQ(q.code, 1);
  EXPECT_EQ(q.length, 2);
  const VlcCode i = vlc_macroblock_type_intra_code(kMacroblockIntra);
  EXPECT_EQ(i.code, 1);
  EXPECT_EQ(i.length, 1);
}

TEST(VlcTables, MotionCodeCoversItsCodeSpace) {
  // Walk the lookup: each matched code is counted once at its first index.
  std::uint32_t units = 0;
  int seen[33] = {};
  for (std::uint32_t index = 0; index < (1u << kMotionCodeMaxBits);) {
    // The index stands for the leading kMotionCodeMaxBits bits of the window; the bits below are
    // zero.
    const VlcMatch m = vlc_motion_code(index << (32 - kMotionCodeMaxBits));
    if (m.length == 0) {
      ++index;
      continue;
    }
    // These must be ASSERTs: the value indexes seen next, and one outside -16 to 16 would write
    // past the array.
    ASSERT_GE(m.value, -16);
    ASSERT_LE(m.value, 16);
    ++seen[m.value + 16];
    units += 1u << (16 - m.length);
    // A code shorter than the maximum matches a run of neighbouring indexes, 4 of them if it is
    // two bits shorter. Jumping over the run counts the code once and lands on the first index
    // after it.
    index += 1u << (kMotionCodeMaxBits - m.length);
  }
  for (int v = 0; v < 33; ++v)
    EXPECT_EQ(seen[v], 1) << v - 16;
  // Unused: codes starting with 0000 0000 and 0000 0001 and 0000 0010.
  EXPECT_EQ(units, kWhole - 3 * (1u << 8));
  struct Spot {
    std::uint32_t bits;
    int length;
    int value;
  };
  for (Spot s : {Spot{0b1, 1, 0}, Spot{0b010, 3, 1}, Spot{0b011, 3, -1}, Spot{0b0000110, 7, 4},
                 Spot{0b0000010111, 10, -8}, Spot{0b00000011000, 11, 16}}) {
    const VlcMatch m = vlc_motion_code(s.bits << (32 - s.length));
    EXPECT_EQ(m.value, s.value);
    EXPECT_EQ(m.length, s.length);
  }
}

TEST(VlcTables, DctDcSizeTables) {
  // Component 0 uses the luminance table, 1 and 2 the chrominance table.
  for (int component : {0, 1, 2}) {
    std::vector<VlcCode> codes;
    for (int size = 0; size <= kDctDcSizeLargest; ++size)
      codes.push_back(vlc_dct_dc_size_code(component, size));
    expect_prefix_free(codes);
    // Both tables fill their whole code space.
    EXPECT_EQ(kraft_units(codes), kWhole);
    for (int size = 0; size <= kDctDcSizeLargest; ++size)
      for (std::uint32_t after : kTrailers) {
        const VlcMatch m = vlc_dct_dc_size(component, window_of(codes[size], after));
        EXPECT_EQ(m.value, size);
        EXPECT_EQ(m.length, codes[size].length);
      }
  }
  EXPECT_EQ(vlc_dct_dc_size_code(0, 0).code, 0b100);
  EXPECT_EQ(vlc_dct_dc_size_code(0, 0).length, 3);
  EXPECT_EQ(vlc_dct_dc_size_code(0, 11).code, 0b111111111);
  EXPECT_EQ(vlc_dct_dc_size_code(0, 11).length, kDctDcSizeLuminanceMaxBits);
  EXPECT_EQ(vlc_dct_dc_size_code(1, 0).code, 0b00);
  EXPECT_EQ(vlc_dct_dc_size_code(2, 10).code, 0b1111111110);
  EXPECT_EQ(vlc_dct_dc_size_code(2, 11).length, kDctDcSizeChrominanceMaxBits);
}

// The order matters to DctLookupMatchesTableSearch: places below kDctCodeCount are coefficients,
// that place itself is end of block, and the next is escape.
std::vector<VlcCode> all_dct_codes(DctTable table) {
  std::vector<VlcCode> codes;
  for (const DctCode& c : vlc_dct_codes(table))
    codes.push_back({c.code, c.length});
  codes.push_back(vlc_dct_end_of_block(table));
  codes.push_back(kDctEscape);
  return codes;
}

// Every run/level pair appears once and the codes are prefix-free.
TEST(VlcTables, DctTablesArePrefixFreeWithUniqueMeanings) {
  for (DctTable table : {DctTable::zero, DctTable::one}) {
    expect_prefix_free(all_dct_codes(table));
    // Levels run from 1 to 40, so column 0 stays unused. The ASSERTs on run and level come before
    // the array is indexed.
    bool seen[32][41] = {};
    for (const DctCode& c : vlc_dct_codes(table)) {
      ASSERT_LT(c.run, 32);
      ASSERT_GE(c.level, 1);
      ASSERT_LE(c.level, 40);
      EXPECT_FALSE(seen[c.run][c.level]);
      seen[c.run][c.level] = true;
      EXPECT_LE(c.length, kDctCoefficientMaxBits);
    }
  }
}

TEST(VlcTables, DctKraftSums) {
  // Table zero leaves only the codes that start with twelve zero bits unused;
  // table one also leaves six 12-bit and four 13-bit codes of table zero unused.
  EXPECT_EQ(kraft_units(all_dct_codes(DctTable::zero)), kWhole - 16);
  // A 12-bit code is worth 16 units and a 13-bit code 8, which gives 65536 - 16 - 96 - 32 = 65392.
  EXPECT_EQ(kraft_units(all_dct_codes(DctTable::one)), kWhole - 16 - 6 * 16 - 4 * 8);
}

// The two-level lookup agrees with a plain search of the table on every
// 16-bit window.
TEST(VlcTables, DctLookupMatchesTableSearch) {
  for (DctTable table : {DctTable::zero, DctTable::one}) {
    const std::vector<VlcCode> codes = all_dct_codes(table);
    const auto& entries = vlc_dct_codes(table);
    for (std::uint32_t w = 0; w < kWhole; ++w) {
      // The search below sees only w, so the fixed pattern in the low half must not affect the
      // lookup.
      const std::uint32_t window = (w << 16) | 0x9249u;
      const DctMatch m = vlc_dct_coefficient(table, window);
      // codes.size() stands for no match. The loop need not stop at a hit, because prefix-free
      // codes let at most one match a window.
      std::size_t found = codes.size();
      for (std::size_t i = 0; i < codes.size(); ++i)
        if ((w >> (16 - codes[i].length)) == codes[i].code)
          found = i;
      if (found == codes.size()) {
        ASSERT_EQ(m.kind, DctCodeKind::none) << w;
      } else if (found < kDctCodeCount) {
        ASSERT_EQ(m.kind, DctCodeKind::coefficient) << w;
        ASSERT_EQ(m.length, entries[found].length) << w;
        ASSERT_EQ(m.run, entries[found].run) << w;
        ASSERT_EQ(m.level, entries[found].level) << w;
      } else {
        ASSERT_EQ(m.kind, found == kDctCodeCount ? DctCodeKind::end_of_block : DctCodeKind::escape)
            << w;
        ASSERT_EQ(m.length, codes[found].length) << w;
      }
    }
  }
}

TEST(VlcTables, DctSpotValues) {
  struct Spot {
    DctTable table;
    std::uint32_t bits;
    int length;
    int run;
    int level;
  };
  const Spot spots[] = {
      {DctTable::zero, 0b11, 2, 0, 1},
      {DctTable::zero, 0b011, 3, 1, 1},
      {DctTable::zero, 0b00100110, 8, 0, 5},
      {DctTable::zero, 0b000000011101, 12, 0, 8},
      {DctTable::zero, 0b0000000000011011, 16, 31, 1},
      {DctTable::zero, 0b000000000010000, 15, 0, 40},
      {DctTable::one, 0b10, 2, 0, 1},
      {DctTable::one, 0b0111, 4, 0, 3},
      {DctTable::one, 0b11111111, 8, 0, 15},
      {DctTable::one, 0b1111000, 7, 9, 1},
      {DctTable::one, 0b0000001100, 10, 2, 4},
      {DctTable::one, 0b0000000000010100, 16, 6, 3},
  };
  for (const Spot& s : spots) {
    for (std::uint32_t sign : {0u, 1u}) {
      // The sign bit follows the code, so length + 1 bits are moved to the top: 11 with sign 1
      // becomes 111 << 29 = 0xE0000000. The match reports neither the sign nor its bit: length and
      // level are the same for both signs.
      const std::uint32_t window = ((s.bits << 1) | sign) << (31 - s.length);
      const DctMatch m = vlc_dct_coefficient(s.table, window);
      EXPECT_EQ(m.kind, DctCodeKind::coefficient);
      EXPECT_EQ(m.length, s.length);
      EXPECT_EQ(m.run, s.run);
      EXPECT_EQ(m.level, s.level);
    }
  }
  // End of block is 10 in table zero but 0110 in table one, while escape is 000001 in both. The
  // last window begins with 0000 0001 1101, which is run 0, level 8 in table zero and unused in
  // table one.
  EXPECT_EQ(vlc_dct_coefficient(DctTable::zero, 0x80000000u).kind, DctCodeKind::end_of_block);
  EXPECT_EQ(vlc_dct_coefficient(DctTable::one, 0x60000000u).kind, DctCodeKind::end_of_block);
  EXPECT_EQ(vlc_dct_coefficient(DctTable::one, 0x60000000u).length, 4);
  EXPECT_EQ(vlc_dct_coefficient(DctTable::zero, 0x04000000u).kind, DctCodeKind::escape);
  EXPECT_EQ(vlc_dct_coefficient(DctTable::one, 0x07FFFFFFu).kind, DctCodeKind::escape);
  EXPECT_EQ(vlc_dct_coefficient(DctTable::zero, 0x000FFFFFu).kind, DctCodeKind::none);
  EXPECT_EQ(vlc_dct_coefficient(DctTable::one, 0x01D00000u).kind, DctCodeKind::none);
}

} // namespace
