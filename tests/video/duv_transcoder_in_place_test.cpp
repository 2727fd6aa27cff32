// The DUV transcoder's reading straight out of the chunk (runs of whole
// macroblocks copied at once, slices' first macroblocks transcoded in one
// go, coefficient codes walked by table runs) against the rules of the
// format, on pictures of many macroblocks made at random: every chroma
// format, both coefficient tables, MPEG-1 escapes, long codes, clamped DC
// values, and every chunking near the limits of those paths.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/video/duv_format.h"
#include "tests/video/duv_test_support.h"
#include "tests/video/mpeg_stream_builder.h"

namespace {

using Pictures = std::vector<std::vector<TestSlice>>;

std::string bits_of(std::uint32_t value, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i)
    s += ((value >> i) & 1) != 0 ? '1' : '0';
  return s;
}

// An escape with a level that is allowed: 12 bits in MPEG-2; in MPEG-1 8
// bits, or 16 when the first 8 are 0x00 or 0x80.
std::string escape(std::mt19937& rng, bool mpeg1) {
  std::string s = "000001" + bits_of(rng() % 64, 6);
  if (!mpeg1) {
    std::uint32_t level = 1 + rng() % 4095;
    if (level == 0x800)
      level = 0x801;
    return s + bits_of(level, 12);
  }
  switch (rng() % 3) {
  case 0:
    return s + "00000000" + bits_of(128 + rng() % 128, 8);
  case 1:
    return s + "10000000" + bits_of(1 + rng() % 128, 8);
  default: {
    std::uint32_t level = 1 + rng() % 255;
    if (level == 0x80)
      level = 0x81;
    return s + bits_of(level, 8);
  }
  }
}

// A block's coefficient codes and its end_of_block: none, a few or many
// (always many in long slices), mostly short ones, some of the longest, some
// escapes.
std::string coefficients(std::mt19937& rng, DctTable table, bool mpeg1, bool long_slices) {
  const auto& codes = vlc_dct_codes(table);
  std::string s;
  int count = rng() % 4 == 0 ? 0 : static_cast<int>(rng() % (rng() % 3 == 0 ? 60 : 12));
  if (long_slices)
    count = static_cast<int>(56 + rng() % 8);
  for (int i = 0; i < count; ++i) {
    const unsigned kind = rng() % 20;
    if (kind == 0) {
      s += escape(rng, mpeg1);
      continue;
    }
    DctCode c = codes[rng() % codes.size()];
    while (kind > (long_slices ? 16 : 6) && c.length > 8)
      c = codes[rng() % codes.size()];
    s += bits_of(c.code, c.length) + bits_of(rng() % 2, 1);
  }
  const VlcCode end = vlc_dct_end_of_block(table);
  return s + bits_of(end.code, end.length);
}

// A macroblock of any kind; in long slices one that the transcoder copies
// as it is when it is not the slice's first (DC values in range, no
// macroblock escape).
TestMacroblock macroblock(std::mt19937& rng, const StreamParams& p, int blocks, bool long_slices) {
  TestMacroblock m;
  m.increment = rng() % 10 == 0 ? static_cast<int>(2 + rng() % 32) : 1;
  m.quantiser = rng() % 4 == 0 ? static_cast<int>(1 + rng() % 31) : -1;
  m.dct_type = static_cast<int>(rng() % 2);
  m.escapes = rng() % 15 == 0 && !long_slices ? 1 : 0;
  m.stuffing = p.mpeg1 && rng() % 15 == 0 ? 2 : 0;
  const int largest = 255 << p.dc_precision;
  const DctTable table = p.intra_vlc_format ? DctTable::one : DctTable::zero;
  for (int i = 0; i < blocks; ++i) {
    // Mostly small steps; now and then one that leaves the range.
    int dc = static_cast<int>(rng() % 41) - 20;
    if (rng() % 12 == 0 && !long_slices)
      dc = (rng() % 2 == 0 ? 1 : -1) * static_cast<int>(largest / 2 + rng() % (largest / 2));
    if (long_slices) // kept in range: one up in each macroblock, and up and down
      dc = i == 0 ? 1 : (i == 1 ? 7 : (i == 2 ? -7 : 0));
    m.blocks.push_back({dc, coefficients(rng, table, p.mpeg1, long_slices)});
  }
  return m;
}

// Two pictures; each row of macroblocks is one slice or several (always one
// in long slices).
Pictures pictures(std::mt19937& rng, const StreamParams& p, bool long_slices = false) {
  const int blocks = p.chroma_format == 1 ? 6 : (p.chroma_format == 2 ? 8 : 12);
  Pictures all(2);
  for (auto& slices : all)
    for (int row = 0; row < p.height / 16; ++row) {
      int left = p.width / 16;
      while (left > 0) {
        const int n = rng() % 2 == 0 || long_slices ? left : static_cast<int>(1 + rng() % left);
        TestSlice s{row, static_cast<int>(1 + rng() % 31), {}};
        for (int i = 0; i < n; ++i)
          s.macroblocks.push_back(macroblock(rng, p, blocks, long_slices));
        slices.push_back(s);
        left -= n;
      }
    }
  return all;
}

Bytes stream_of(const StreamParams& p, const Pictures& all) {
  BitWriter w;
  put_sequence_header(w, p);
  if (!p.mpeg1)
    put_sequence_extension(w, p);
  for (const auto& slices : all)
    put_picture(w, p, slices);
  w.start_code(0xB7);
  return w.bytes();
}

Bytes duv_body_of(const StreamParams& p, const Pictures& all) {
  BitWriter w;
  for (const auto& slices : all)
    put_duv_frame(w, p, slices);
  w.start_code(0xB1);
  return w.bytes();
}

struct Case {
  const char* name;
  StreamParams params;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  StreamParams p;
  p.width = 320;
  p.height = 48;
  all.push_back({"4:2:0", p});
  p.intra_vlc_format = true;
  p.frame_pred_frame_dct = false;
  p.dc_precision = 2;
  all.push_back({"4:2:0 table one, dct_type, 10-bit DC", p});
  p.chroma_format = 2;
  p.dc_precision = 1;
  all.push_back({"4:2:2", p});
  p.chroma_format = 3;
  p.intra_vlc_format = false;
  p.dc_precision = 3;
  all.push_back({"4:4:4 11-bit DC", p});
  StreamParams concealed;
  concealed.width = 320;
  concealed.height = 48;
  concealed.concealment_vectors = true;
  all.push_back({"concealment vectors", concealed});
  StreamParams mpeg1;
  mpeg1.width = 320;
  mpeg1.height = 48;
  mpeg1.mpeg1 = true;
  all.push_back({"MPEG-1", mpeg1});
  return all;
}

TEST(DuvTranscoderInPlace, RandomPicturesInEveryChunking) {
  std::mt19937 rng(20261217);
  for (const Case& c : cases()) {
    for (int round = 0; round < 3; ++round) {
      const Pictures all = pictures(rng, c.params);
      const Bytes stream = stream_of(c.params, all);
      const Bytes expected = duv_body_of(c.params, all);
      const Transcoded whole = transcode(stream, stream.size());
      ASSERT_EQ(whole.result, 0) << c.name;
      EXPECT_TRUE(whole.pieces_whole) << c.name;
      EXPECT_TRUE(whole.body == expected) << c.name << " round " << round;
      for (std::size_t piece : {1, 2, 3, 7, 8, 9, 14, 15, 16, 17, 23, 24, 64, 100, 1000, 4093}) {
        const Transcoded split = transcode(stream, piece);
        ASSERT_EQ(split.result, 0) << c.name << " piece " << piece;
        EXPECT_EQ(split.header, whole.header) << c.name << " piece " << piece;
        EXPECT_TRUE(split.body == expected) << c.name << " round " << round << " piece " << piece;
      }
    }
  }
}

// Slices of over 16 KB cut by large chunks: walks over their plain
// macroblocks that start far from a chunk's end come near it and are made
// again by the readers for the end.
TEST(DuvTranscoderInPlace, LongSlicesInLargeChunks) {
  std::mt19937 rng(31);
  StreamParams p;
  p.width = 720;
  p.height = 48;
  p.intra_vlc_format = true;
  const Pictures all = pictures(rng, p, true);
  const Bytes stream = stream_of(p, all);
  const Bytes expected = duv_body_of(p, all);
  ASSERT_GT(stream.size(), 6u * 20000);
  for (std::size_t piece : {16400, 17000, 20011, 24576, 32768, 40000, 65536}) {
    const Transcoded split = transcode(stream, piece);
    ASSERT_EQ(split.result, 0) << piece;
    EXPECT_TRUE(split.body == expected) << piece;
  }
}

// Cut anywhere, a stream fails alike whatever the chunking, with the same
// output up to the failure.
TEST(DuvTranscoderInPlace, CutStreamsFailAlike) {
  std::mt19937 rng(1217);
  for (const Case& c : cases()) {
    const Bytes stream = stream_of(c.params, pictures(rng, c.params));
    for (int cut = 0; cut < 6; ++cut) {
      Bytes part = stream;
      part.resize(rng() % stream.size());
      if (part.empty())
        continue;
      const Transcoded whole = transcode(part, part.size());
      EXPECT_LT(whole.result, 0) << c.name;
      for (std::size_t piece : {1, 15, 16, 333}) {
        const Transcoded split = transcode(part, piece);
        EXPECT_EQ(split.result, whole.result) << c.name << " piece " << piece;
        EXPECT_TRUE(split.body == whole.body) << c.name << " piece " << piece;
      }
    }
  }
}

} // namespace
