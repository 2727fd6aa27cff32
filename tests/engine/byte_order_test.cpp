/*
 * Checks the engine's fixed-width loads and stores, little and big endian, against values worked
 * by hand. A row of one table pairs a byte sequence with its number and carries both directions as
 * function pointers, which the wrappers bring to a common 64-bit signature. One parameterized test
 * reads the number out of a guarded buffer, the other writes it into a buffer of guards and
 * compares the whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_order.h"

namespace {

// The bytes every case reads from or expects written, each at an odd address
// one past a guard byte.
constexpr std::uint8_t kGuard = 0xEE;

struct OrderCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint64_t value; // the bytes read in the case's order, worked by hand
  std::uint64_t (*load)(const std::uint8_t*);
  void (*store)(std::uint8_t*, std::uint64_t);
};

// Wrappers with one signature for the table; the store narrows to the width.
template <class T, T (*Load)(const std::uint8_t*)> std::uint64_t widen(const std::uint8_t* p) {
  // The types used here are unsigned, so widening fills the upper bits with zeros: FF 00 read as
  // be16 compares as 0xFF00.
  return Load(p);
}
template <class T, void (*Store)(std::uint8_t*, T)> void narrow(std::uint8_t* p, std::uint64_t v) {
  Store(p, static_cast<T>(v));
}

using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;

// Rows le64 and be64 hold the same bytes and differ in the value, so a load or store of the wrong
// order fails.
const OrderCase kCases[] = {
    {"le16", {0x34, 0x12}, 0x1234, widen<U16, load_le16>, narrow<U16, store_le16>},
    {"be16", {0x12, 0x34}, 0x1234, widen<U16, load_be16>, narrow<U16, store_be16>},
    {"le16_high_bit", {0x01, 0x80}, 0x8001, widen<U16, load_le16>, narrow<U16, store_le16>},
    {"be16_high_bit", {0xFF, 0x00}, 0xFF00, widen<U16, load_be16>, narrow<U16, store_be16>},
    {"le32", {0x78, 0x56, 0x34, 0x12}, 0x12345678, widen<U32, load_le32>, narrow<U32, store_le32>},
    {"be32", {0x12, 0x34, 0x56, 0x78}, 0x12345678, widen<U32, load_be32>, narrow<U32, store_be32>},
    {"le32_high_bit",
     {0x00, 0x00, 0x00, 0x80},
     0x80000000,
     widen<U32, load_le32>,
     narrow<U32, store_le32>},
    {"be32_start_code",
     {0x00, 0x00, 0x01, 0xBA},
     0x000001BA,
     widen<U32, load_be32>,
     narrow<U32, store_be32>},
    {"le64",
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     0xEFCDAB8967452301,
     widen<U64, load_le64>,
     narrow<U64, store_le64>},
    {"be64",
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     0x0123456789ABCDEF,
     widen<U64, load_be64>,
     narrow<U64, store_be64>},
    {"le64_double_one", // 1.0 as an IEEE double: 0x3FF0000000000000
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F},
     0x3FF0000000000000,
     widen<U64, load_le64>,
     narrow<U64, store_le64>},
    {"be64_high_bit",
     {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
     0x8000000000000001,
     widen<U64, load_be64>,
     narrow<U64, store_be64>},
};

// The bytes with a guard byte before and after them.
std::vector<std::uint8_t> guarded(const std::vector<std::uint8_t>& bytes) {
  // One guard at each end: {0x34, 0x12} becomes EE 34 12 EE.
  std::vector<std::uint8_t> buffer(bytes.size() + 2, kGuard);
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + 1);
  return buffer;
}

class ByteOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(ByteOrder, LoadsTheValueFromAnOddAddress) {
  const OrderCase& c = GetParam();
  const std::vector<std::uint8_t> buffer = guarded(c.bytes);
  // A load that took in a neighbouring byte would pick up 0xEE and miss the value.
  EXPECT_EQ(c.load(buffer.data() + 1), c.value);
}

TEST_P(ByteOrder, StoresTheBytesAndNothingAround) {
  const OrderCase& c = GetParam();
  // A byte the store skips stays 0xEE and shows in the comparison; this works because no row
  // contains 0xEE itself.
  std::vector<std::uint8_t> buffer(c.bytes.size() + 2, kGuard);
  c.store(buffer.data() + 1, c.value);
  EXPECT_EQ(buffer, guarded(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteOrder, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
