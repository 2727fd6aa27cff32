// The chunked bit reader: peeks and reads across the carry-over of a chunk
// boundary, refused widths, alignment, the start code search, and what is
// left over at the end.
#include <gtest/gtest.h>

#include <memory>

#include "engine/video/chunk_bit_reader.h"
#include "tests/support/files.h"

namespace {

std::unique_ptr<ChunkBitReader> reader() {
  auto r = std::make_unique<ChunkBitReader>();
  EXPECT_EQ(chunk_reader_init(r.get()), 0);
  return r;
}

// Reading fields of every width 1..32 gives the same values however the
// input is cut into two chunks.
TEST(ChunkBitReader, FieldsReadAlikeAcrossAnyCut) {
  Bytes bytes(80);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  std::vector<std::uint32_t> whole;
  {
    auto r = reader();
    chunk_reader_begin(r.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::uint32_t v;
    for (int n = 1; n <= 32; ++n) {
      ASSERT_TRUE(chunk_reader_read(r.get(), n, &v));
      whole.push_back(v);
    }
  }
  EXPECT_EQ(whole[7], 0xA9u); // bits 28..35: the low half of 0x7A, the high half of 0x9F
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    auto r = reader();
    std::vector<std::uint32_t> split;
    chunk_reader_begin(r.get(), bytes.data(), static_cast<std::uint32_t>(cut));
    std::uint32_t v;
    int n = 1;
    for (; n <= 32 && chunk_reader_read(r.get(), n, &v); ++n)
      split.push_back(v);
    chunk_reader_begin(r.get(), bytes.data() + cut, static_cast<std::uint32_t>(bytes.size() - cut));
    for (; n <= 32; ++n) {
      ASSERT_TRUE(chunk_reader_read(r.get(), n, &v)) << cut << " " << n;
      split.push_back(v);
    }
    EXPECT_EQ(split, whole) << cut;
  }
}

TEST(ChunkBitReader, PeekCommitAndRefusedWidths) {
  const Bytes bytes = {0xA5, 0x0F, 0xF0};
  auto r = reader();
  chunk_reader_begin(r.get(), bytes.data(), 3);
  std::uint32_t v = 0;
  EXPECT_FALSE(chunk_reader_peek(r.get(), 0, &v));
  EXPECT_FALSE(chunk_reader_peek(r.get(), 33, &v));
  EXPECT_TRUE(chunk_reader_holds_input(r.get())); // refused widths carry over too
  chunk_reader_begin(r.get(), bytes.data(), 0);
  ASSERT_TRUE(chunk_reader_peek(r.get(), 4, &v));
  EXPECT_EQ(v, 0xAu);
  ASSERT_TRUE(chunk_reader_peek(r.get(), 12, &v));
  EXPECT_EQ(v, 0xA50u);
  chunk_reader_commit(r.get());
  ASSERT_TRUE(chunk_reader_read(r.get(), 8, &v));
  EXPECT_EQ(v, 0xFFu);
  EXPECT_FALSE(chunk_reader_read(r.get(), 5, &v)); // 4 bits left: nothing moves
  ASSERT_TRUE(chunk_reader_read(r.get(), 4, &v));
  EXPECT_EQ(v, 0u);
  EXPECT_FALSE(chunk_reader_holds_input(r.get()));
}

// The search aligns first, skips bytes (also a lone 00 00 02 and a prefix
// cut by the chunk boundary), and leaves the prefix unread.
TEST(ChunkBitReader, NextStartCode) {
  const Bytes bytes = {0xFF, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x99};
  for (std::uint32_t cut = 1; cut < bytes.size(); ++cut) {
    auto r = reader();
    std::uint32_t v;
    chunk_reader_begin(r.get(), bytes.data(), cut);
    ASSERT_TRUE(chunk_reader_read(r.get(), 3, &v));
    const bool found = chunk_reader_next_start_code(r.get()) == kParseComplete;
    if (!found || !chunk_reader_read(r.get(), 32, &v)) {
      chunk_reader_begin(r.get(), bytes.data() + cut,
                         static_cast<std::uint32_t>(bytes.size()) - cut);
      ASSERT_EQ(chunk_reader_next_start_code(r.get()), kParseComplete) << cut;
      ASSERT_TRUE(chunk_reader_read(r.get(), 32, &v)) << cut;
    }
    EXPECT_EQ(v, 0x000001B3u) << cut;
  }
}

TEST(ChunkBitReader, AlignReadsToTheByteBoundary) {
  const Bytes bytes = {0x80, 0x7F};
  auto r = reader();
  chunk_reader_begin(r.get(), bytes.data(), 2);
  std::uint32_t v;
  ASSERT_TRUE(chunk_reader_read(r.get(), 1, &v));
  EXPECT_EQ(chunk_reader_align(r.get()), kParseComplete);
  ASSERT_TRUE(chunk_reader_read(r.get(), 8, &v));
  EXPECT_EQ(v, 0x7Fu);
  EXPECT_EQ(chunk_reader_align(r.get()), kParseComplete);
}

} // namespace
