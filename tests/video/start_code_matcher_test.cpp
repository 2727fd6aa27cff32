// The start code matcher finds every code byte (the byte after 00 00 01) of
// bytes that come in pieces, wherever the pieces are cut: the same places as
// a plain search of the whole, for codes that overlap, follow one another,
// stand at the very start or end, or are cut by a piece's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/video/start_code_matcher.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The code bytes' places by a plain search of the whole.
std::vector<std::size_t> plain_search(const Bytes& b) {
  std::vector<std::size_t> places;
  for (std::size_t i = 3; i < b.size(); ++i)
    if (b[i - 3] == 0 && b[i - 2] == 0 && b[i - 1] == 1)
      places.push_back(i);
  return places;
}

// The places find_code gives over the bytes cut into pieces at the cuts.
std::vector<std::size_t> matched(const Bytes& b, const std::vector<std::size_t>& cuts) {
  StartCodeMatcher m;
  std::vector<std::size_t> places;
  std::size_t begin = 0;
  for (std::size_t c = 0; c <= cuts.size(); ++c) {
    const std::size_t end = c < cuts.size() ? cuts[c] : b.size();
    for (std::size_t i = begin + m.find_code(b.data() + begin, end - begin); i < end;
         i += 1 + m.find_code(b.data() + i + 1, end - i - 1))
      places.push_back(i);
    begin = end;
  }
  return places;
}

const Bytes kCases[] = {
    {0x00, 0x00, 0x01, 0xB3, 0x12, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01,
     0x00, 0x00, 0x00, 0x01, 0xB5, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01},
    {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0xB7},
    {0x01, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB8, 0xFF},
    // None: near misses, and a prefix the bytes end with.
    {0x7F, 0x00, 0x01, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x01},
};

TEST(StartCodeMatcher, FindsEveryCodeWhereverThePiecesAreCut) {
  for (const Bytes& b : kCases) {
    const std::vector<std::size_t> expected = plain_search(b);
    EXPECT_EQ(matched(b, {}), expected);
    std::vector<std::size_t> every;
    for (std::size_t cut = 1; cut < b.size(); ++cut) {
      EXPECT_EQ(matched(b, {cut}), expected) << "cut at " << cut;
      EXPECT_EQ(matched(b, {cut, std::min(cut + 2, b.size())}), expected) << "cuts at " << cut;
      every.push_back(cut);
    }
    EXPECT_EQ(matched(b, every), expected);
  }
}

} // namespace
