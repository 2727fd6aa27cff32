#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/video/start_code_scanner.h"
#include "tests/support/files.h"

namespace {

using Found = std::pair<std::uint32_t, std::uint64_t>; // code, bytes read after it

StartCodeScannerPtr open_bytes(const ScratchDir& dir, const Bytes& bytes) {
  write_bytes(dir.file("s.bin"), bytes);
  StartCodeScanner* scanner = nullptr;
  EXPECT_EQ(scanner_open(dir.file("s.bin").c_str(), &scanner), 0);
  return StartCodeScannerPtr(scanner);
}

std::vector<Found> scan_all(StartCodeScanner* scanner) {
  std::vector<Found> found;
  std::uint32_t code = 0;
  EngineResult result;
  while ((result = scanner_next_start_code(scanner, &code)) == 0)
    found.emplace_back(code, scanner_bytes_read(scanner));
  EXPECT_EQ(result, RESULT_END_OF_FILE);
  return found;
}

// The four-state byte matcher, one byte at a time.
std::vector<Found> reference_scan(const Bytes& bytes) {
  std::vector<Found> found;
  int state = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (state == 3) {
      found.emplace_back(0x100u + b, i + 1);
      state = 0;
    } else if (b == 0) {
      state = state == 0 ? 1 : 2;
    } else {
      state = (b == 1 && state == 2) ? 3 : 0;
    }
  }
  return found;
}

TEST(StartCodeScanner, MatchesPrefixesOfTwoOrMoreZeros) {
  const Bytes bytes{0x00, 0x00, 0x01, 0xB3, 0x12, // 00 00 01 B3
                    0x00, 0x00, 0x00, 0x01, 0xB8, // three zeros still make a prefix
                    0x00, 0x01, 0x05,             // one zero does not
                    0x00, 0x00, 0x01, 0x00,       // picture; its value byte 00 starts nothing
                    0x00, 0x01, 0xB5,             // so this is no prefix
                    0x00, 0x00, 0x01};            // prefix without its value byte
  ScratchDir dir;
  StartCodeScannerPtr scanner = open_bytes(dir, bytes);
  EXPECT_EQ(scanner->size, bytes.size());
  EXPECT_EQ(scan_all(scanner.get()), (std::vector<Found>{{0x1B3, 4}, {0x1B8, 10}, {0x100, 17}}));
  EXPECT_EQ(scanner_bytes_read(scanner.get()), bytes.size());
}

TEST(StartCodeScanner, AgreesWithByteMatcherAcrossBufferBoundaries) {
  // Zero-heavy bytes over several buffers, plus prefixes cut at each boundary.
  std::mt19937 random(7);
  const std::uint8_t alphabet[] = {0x00, 0x00, 0x00, 0x01, 0xB3, 0x47};
  Bytes bytes(3 * kScannerBufferSize + 123);
  for (auto& b : bytes)
    b = alphabet[random() % sizeof alphabet];
  for (std::size_t cut = 1; cut <= 3; ++cut) {
    std::size_t at = cut * kScannerBufferSize - cut;
    bytes[at] = 0x00;
    bytes[at + 1] = 0x00;
    bytes[at + 2] = 0x01;
    bytes[at + 3] = 0xB5;
    bytes[at - 1] = 0x47;
  }
  ScratchDir dir;
  StartCodeScannerPtr scanner = open_bytes(dir, bytes);
  std::vector<Found> expected = reference_scan(bytes);
  EXPECT_GT(expected.size(), 1000u);
  EXPECT_EQ(scan_all(scanner.get()), expected);
}

TEST(StartCodeScanner, FindsPrefixesAndZeroRunsAtEveryPlaceAroundABufferEnd) {
  // 00 00 01 B5 (and 00 00 00 01 B5) with its first byte from six bytes before
  // the end of the first buffer to one byte after it, amid bytes without zeros.
  for (std::size_t zeros = 2; zeros <= 3; ++zeros) {
    for (std::size_t at = kScannerBufferSize - 6; at <= kScannerBufferSize + 1; ++at) {
      Bytes bytes(kScannerBufferSize + 64, 0x47);
      for (std::size_t i = 0; i < zeros; ++i)
        bytes[at + i] = 0x00;
      bytes[at + zeros] = 0x01;
      bytes[at + zeros + 1] = 0xB5;
      ScratchDir dir;
      StartCodeScannerPtr scanner = open_bytes(dir, bytes);
      EXPECT_EQ(scan_all(scanner.get()), (std::vector<Found>{{0x1B5, at + zeros + 2}}))
          << "zeros " << zeros << " at " << at;
    }
  }
}

TEST(StartCodeScanner, ReadsBitsAfterTheStartCodeAndAcrossBytes) {
  // 00 00 01 B3, then width 0x2D0 (12), height 0x240 (12), 4 bits 0x3, then 32 bits.
  const Bytes bytes{0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x3A,
                    0xBC, 0xDE, 0xF0, 0x1F, 0x00, 0x00, 0x01, 0xB8};
  ScratchDir dir;
  StartCodeScannerPtr scanner = open_bytes(dir, bytes);
  std::uint32_t value = 0;
  ASSERT_EQ(scanner_read_bits(scanner.get(), 32, &value), 0);
  EXPECT_EQ(value, 0x1B3u);
  const std::pair<int, std::uint32_t> fields[] = {
      {12, 0x2D0}, {12, 0x240}, {4, 0x3}, {32, 0xABCDEF01}};
  for (auto [bits, expected] : fields) {
    ASSERT_EQ(scanner_read_bits(scanner.get(), bits, &value), 0);
    EXPECT_EQ(value, expected);
  }
  // The half-read byte 0x1F is dropped; scanning goes on at the next byte.
  EXPECT_EQ(scan_all(scanner.get()), (std::vector<Found>{{0x1B8, 16}}));
  EXPECT_EQ(scanner_read_bits(scanner.get(), 1, &value), RESULT_END_OF_FILE);
  EXPECT_EQ(value, 0u);
}

TEST(StartCodeScanner, BitReadingStartsAfterEachStartCode) {
  const Bytes bytes{0x00, 0x00, 0x01, 0x00, 0x81, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x42};
  ScratchDir dir;
  StartCodeScannerPtr scanner = open_bytes(dir, bytes);
  std::uint32_t code = 0;
  std::uint32_t value = 0;
  ASSERT_EQ(scanner_next_start_code(scanner.get(), &code), 0);
  ASSERT_EQ(scanner_read_bits(scanner.get(), 4, &value), 0);
  EXPECT_EQ(value, 0x8u);
  ASSERT_EQ(scanner_next_start_code(scanner.get(), &code), 0);
  EXPECT_EQ(code, 0x100u);
  ASSERT_EQ(scanner_read_bits(scanner.get(), 8, &value), 0);
  EXPECT_EQ(value, 0x42u);
}

TEST(StartCodeScanner, MissingFile) {
  ScratchDir dir;
  StartCodeScanner* scanner = nullptr;
  EXPECT_EQ(scanner_open(dir.file("none").c_str(), &scanner), ERR_FILE_NOT_EXIST);
  EXPECT_EQ(scanner, nullptr);
}

} // namespace
