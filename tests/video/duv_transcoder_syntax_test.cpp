// The DUV transcoder on small hand-built streams: slice headers disappear,
// each slice's first macroblock carries its quantiser and DC values coded
// against the running predictors, DC values are clamped, MPEG-1 streams keep
// their escapes and lose their stuffing, concealment vectors are dropped,
// intra matrices of the stream's own are requantised to the default one,
// a stream without its sequence end code ends as if it followed, and bad
// streams fail with the right result and cause.
#include <gtest/gtest.h>

#include "engine/failure_note.h"
#include "engine/video/duv_format.h"
#include "engine/video/intra_quantiser.h"
#include "tests/video/duv_test_support.h"
#include "tests/video/mpeg_stream_builder.h"

namespace {

// A stream of one sequence holding the pictures, closed by its end code.
Bytes stream_of(const StreamParams& p, const std::vector<std::vector<TestSlice>>& pictures) {
  BitWriter w;
  put_sequence_header(w, p);
  if (!p.mpeg1)
    put_sequence_extension(w, p);
  for (const auto& slices : pictures)
    put_picture(w, p, slices);
  w.start_code(0xB7);
  return w.bytes();
}

Bytes duv_body_of(const StreamParams& p, const std::vector<std::vector<TestSlice>>& pictures) {
  BitWriter w;
  for (const auto& slices : pictures)
    put_duv_frame(w, p, slices);
  w.start_code(0xB1);
  return w.bytes();
}

// Converts whole and byte by byte; both must succeed alike.
Transcoded convert(const Bytes& stream) {
  const Transcoded whole = transcode(stream, stream.size());
  const Transcoded bytewise = transcode(stream, 1);
  EXPECT_EQ(whole.result, bytewise.result);
  EXPECT_EQ(whole.body, bytewise.body);
  return whole;
}

TestMacroblock mb(std::vector<int> dc, int quantiser = -1, int increment = 1) {
  TestMacroblock m;
  m.increment = increment;
  m.quantiser = quantiser;
  m.blocks = six_blocks(std::move(dc));
  return m;
}

// Four slices of one macroblock each in a 64x16 picture.
std::vector<TestSlice> four_slices() {
  return {
      {0, 3, {mb({5, -3, 0, 1, 7, -7})}},
      {0, 9, {mb({-20, 2, 2, 2, 30, 1}, -1, 2)}},
      {0, 4, {mb({1, 1, 1, 1, -1, -1}, 12, 3)}},
      {0, 31, {mb({100, -50, 3, 0, 0, 9}, -1, 4)}},
  };
}

TEST(DuvTranscoderSyntax, SlicesBecomeOneFrame) {
  StreamParams p;
  p.width = 64;
  const Transcoded t = convert(stream_of(p, {four_slices()}));
  ASSERT_EQ(t.result, 0);
  EXPECT_EQ(t.body, duv_body_of(p, {four_slices()}));
  DuvHeader h{};
  ASSERT_TRUE(duv_header_unpack(t.header.data(), &h));
  EXPECT_EQ(h.frame_count, 1u);
  EXPECT_EQ(h.size, t.body.size() + kDuvHeaderSize - 8);
  EXPECT_EQ(h.width, 64);
  EXPECT_EQ(h.height, 16);
}

// Two rows of two macroblocks, in two pictures, with every coding choice
// that shows in the flag byte or the macroblock layer.
TEST(DuvTranscoderSyntax, CodingChoicesCarryOver) {
  StreamParams p;
  p.height = 32;
  p.dc_precision = 2;
  p.frame_pred_frame_dct = false;
  p.q_scale_type = true;
  p.alternate_scan = true;
  p.intra_vlc_format = true;
  std::vector<TestSlice> slices = {
      {0, 7, {mb({300, -3, 0, 1, 7, -7}), mb({1, 2, 3, 4, 5, 6})}},
      {1, 2, {mb({-200, 2, 2, 2, 30, 1}, 20), mb({0, 0, 0, 0, 0, 0}, 5)}},
  };
  for (TestSlice& s : slices)
    for (TestMacroblock& m : s.macroblocks) {
      m.dct_type = 1;
      for (TestBlock& b : m.blocks)
        b.ac = "010 1 1111 1010 0 000001 000011 000000000101 0110"; // table one, escape, end
    }
  const Transcoded t = convert(stream_of(p, {slices, slices}));
  ASSERT_EQ(t.result, 0);
  EXPECT_EQ(t.body, duv_body_of(p, {slices, slices}));
  EXPECT_EQ(t.body[0], 0x40 | 0x20 | 0x10 | 0x04 | 2);
}

// A re-based DC value that leaves 0..255 is clamped; the written difference
// is the clamped one.
TEST(DuvTranscoderSyntax, ReBasedDcIsClamped) {
  StreamParams p;
  const std::vector<TestSlice> slices = {
      {0, 3, {mb({-120, 0, 0, 0, 0, 0})}},
      {0, 3, {mb({200, -100, 0, 0, 0, 0}, -1, 2)}},
  };
  const Transcoded t = convert(stream_of(p, {slices}));
  ASSERT_EQ(t.result, 0);
  EXPECT_EQ(t.body, duv_body_of(p, {slices}));
}

TEST(DuvTranscoderSyntax, Mpeg1KeepsEscapesAndDropsStuffing) {
  StreamParams p;
  p.mpeg1 = true;
  std::vector<TestSlice> slices = {{0, 6, {mb({4, 4, 4, 4, 4, 4}), mb({-4, 0, 0, 0, 0, 0})}}};
  // 20-bit and 28-bit escapes (level byte 0x00 and 0x80 take 8 more bits).
  slices[0].macroblocks[1].blocks[0].ac =
      "000001 000010 00010001  000001 000000 00000000 10000000  000001 000001 10000000 01111111 10";
  slices[0].macroblocks[1].stuffing = 2;
  slices[0].macroblocks[1].escapes = 0;
  const Transcoded t = convert(stream_of(p, {slices}));
  ASSERT_EQ(t.result, 0);
  EXPECT_EQ(t.body, duv_body_of(p, {slices}));
  EXPECT_EQ(t.body[0], 0x80);
}

TEST(DuvTranscoderSyntax, ConcealmentVectorsAreDropped) {
  StreamParams plain;
  StreamParams concealed;
  concealed.concealment_vectors = true;
  const std::vector<TestSlice> slices = {{0, 3, {mb({1, 2, 3, 4, 5, 6}), mb({6, 5, 4, 3, 2, 1})}}};
  const Transcoded a = convert(stream_of(plain, {slices}));
  const Transcoded b = convert(stream_of(concealed, {slices}));
  ASSERT_EQ(a.result, 0);
  ASSERT_EQ(b.result, 0);
  EXPECT_EQ(a.body, b.body);
  EXPECT_EQ(a.header, b.header);
}

// Stuffing-like zero bytes and a stray start code before the sequence, and
// bytes after the sequence end code that start no sequence header, change
// nothing, however the input is cut into chunks.
TEST(DuvTranscoderSyntax, BytesAroundTheSequenceAreIgnored) {
  StreamParams p;
  const Bytes plain = stream_of(p, {four_slices()});
  const Transcoded reference = transcode(plain, plain.size());
  ASSERT_EQ(reference.result, 0);
  const Bytes before = {0, 0, 0, 0, 0, 0, 1, 0xB8, 0x12, 0x34};
  const Bytes afters[] = {{}, {0, 0, 0}, {0x55, 0, 0, 1, 0xB8, 0x77}, {0, 0, 1}, {0, 0, 1, 0xB7}};
  for (const Bytes& after : afters) {
    Bytes padded = before;
    padded.insert(padded.end(), plain.begin(), plain.end());
    padded.insert(padded.end(), after.begin(), after.end());
    for (std::size_t piece : {padded.size(), std::size_t{1}, plain.size() + before.size() + 1}) {
      const Transcoded t = transcode(padded, piece);
      ASSERT_EQ(t.result, 0) << after.size() << " bytes after, pieces of " << piece;
      EXPECT_EQ(t.body, reference.body) << after.size() << " bytes after, pieces of " << piece;
      EXPECT_EQ(t.header, reference.header);
    }
  }
}

// A second sequence adds its frames, whether it starts in the chunk that
// ends the first or in a later one; the size is the last sequence's.
TEST(DuvTranscoderSyntax, SequencesFollowOneAnother) {
  StreamParams small;
  StreamParams wide;
  wide.width = 64;
  const Bytes first =
      stream_of(small, {{{0, 3, {mb({1, 1, 1, 1, 1, 1}), mb({2, 2, 2, 2, 2, 2})}}}});
  const Bytes second = stream_of(wide, {four_slices(), four_slices()});
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  Bytes expected = duv_body_of(small, {{{0, 3, {mb({1, 1, 1, 1, 1, 1}), mb({2, 2, 2, 2, 2, 2})}}}});
  const Bytes more = duv_body_of(wide, {four_slices(), four_slices()});
  expected.insert(expected.end(), more.begin(), more.end());
  for (std::size_t piece : {both.size(), first.size(), first.size() + 1, std::size_t{1}}) {
    const Transcoded t = transcode(both, piece);
    ASSERT_EQ(t.result, 0) << piece;
    DuvHeader h{};
    ASSERT_TRUE(duv_header_unpack(t.header.data(), &h));
    EXPECT_EQ(h.frame_count, 3u) << piece;
    EXPECT_EQ(h.width, 64) << piece;
    EXPECT_EQ(t.body, expected) << piece;
  }
}

TEST(DuvTranscoderSyntax, BadStreamsFail) {
  StreamParams p;
  std::vector<TestSlice> bad_code = {{0, 3, {mb({1, 1, 1, 1, 1, 1})}}};
  bad_code[0].macroblocks[0].blocks[2].ac = "0000 0000 0000 0000 0000 0000 10";
  StreamParams p_picture;
  p_picture.picture_type = 2;
  StreamParams too_wide;
  too_wide.width = 736;
  const Bytes whole = stream_of(p, {four_slices()});
  // After the end code, a sequence header that starts and is cut short.
  Bytes cut_header = whole;
  const Bytes next = stream_of(p, {four_slices()});
  cut_header.insert(cut_header.end(), next.begin(), next.begin() + 9);
  Bytes header_code = whole;
  header_code.insert(header_code.end(), {0, 0, 1, 0xB3});
  struct Case {
    const char* name;
    Bytes stream;
    EngineResult result;
  };
  const Case cases[] = {
      {"no table code", stream_of(p, {bad_code}), ERR_INVALID_VIDEO_STREAM},
      {"P-picture", stream_of(p_picture, {four_slices()}), ERR_VIDEO_NOT_COMPLIANT},
      {"too wide", stream_of(too_wide, {four_slices()}), ERR_INVALID_VIDEO_STREAM},
      {"cut", Bytes(whole.begin(), whole.begin() + whole.size() * 2 / 3), ERR_INVALID_DATA_FILE},
      {"no end code, a row short", Bytes(whole.begin(), whole.end() - 4), ERR_INVALID_DATA_FILE},
      {"second sequence header cut", cut_header, ERR_INVALID_DATA_FILE},
      {"second sequence header code only", header_code, ERR_INVALID_DATA_FILE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transcode(c.stream, c.stream.size()).result, c.result) << c.name;
    EXPECT_EQ(transcode(c.stream, 3).result, c.result) << c.name;
  }
}

// Without its sequence end code, a stream whose last picture reached its
// last macroblock gives what the stream closed by the end code gives, in
// any pieces: MPEG-2 and MPEG-1, an interlaced frame coded in two pairs of
// rows, slices that start mid-row and macroblock escapes, zero bytes after
// the last slice.
TEST(DuvTranscoderSyntax, StreamWithoutEndCodeEndsAsIfClosed) {
  StreamParams mpeg2;
  StreamParams mpeg1;
  mpeg1.mpeg1 = true;
  StreamParams interlaced;
  interlaced.height = 48; // interlaced: four macroblock rows
  interlaced.progressive_sequence = false;
  StreamParams wide;
  wide.width = 16 * 40;
  TestMacroblock far = mb({1, 2, 3, 4, 5, 6}, -1, 6);
  far.escapes = 1; // 33 + 6: from the first column to the row's last
  const std::vector<TestSlice> two = {{0, 3, {mb({5, -3, 0, 1, 7, -7}), mb({1, 1, 1, 1, 1, 1})}}};
  const std::vector<TestSlice> split = {{0, 3, {mb({5, -3, 0, 1, 7, -7})}},
                                        {0, 4, {mb({1, 1, 1, 1, 1, 1}, -1, 2)}}};
  std::vector<TestSlice> rows;
  for (int row = 0; row < 4; ++row)
    rows.push_back({row, 2 + row, {mb({row, 1, 1, 1, 1, 1}), mb({1, 1, 1, 1, 1, 1})}});
  struct Case {
    const char* name;
    StreamParams params;
    std::vector<std::vector<TestSlice>> pictures;
    std::size_t zero_bytes;
  };
  const Case cases[] = {
      {"MPEG-2", mpeg2, {two, split}, 0},
      {"MPEG-1", mpeg1, {split, two}, 0},
      {"interlaced", interlaced, {rows}, 0},
      {"escape", wide, {{{0, 5, {mb({1, 1, 1, 1, 1, 1}), far}}}}, 0},
      {"zero bytes after", mpeg2, {two}, 3},
  };
  for (const Case& c : cases) {
    const Bytes closed = stream_of(c.params, c.pictures);
    Bytes open(closed.begin(), closed.end() - 4);
    open.insert(open.end(), c.zero_bytes, 0);
    const Transcoded reference = transcode(closed, closed.size());
    ASSERT_EQ(reference.result, 0) << c.name;
    for (std::size_t piece : {open.size(), std::size_t{1}, std::size_t{7}}) {
      const Transcoded t = transcode(open, piece);
      ASSERT_EQ(t.result, 0) << c.name << ", pieces of " << piece;
      EXPECT_EQ(t.body, reference.body) << c.name << ", pieces of " << piece;
      EXPECT_EQ(t.header, reference.header) << c.name << ", pieces of " << piece;
    }
  }
}

// A stream that ends before its last picture is whole fails, and the cause
// names the picture; one without any sequence header is no video at all.
TEST(DuvTranscoderSyntax, StreamEndingEarlyNamesWhereItEnds) {
  StreamParams p;
  const std::vector<TestSlice> whole = {{0, 3, {mb({5, -3, 0, 1, 7, -7}), mb({1, 1, 1, 1, 1, 1})}}};
  const std::vector<TestSlice> first_only = {{0, 3, {mb({5, -3, 0, 1, 7, -7})}}};
  const Bytes one = stream_of(p, {whole});
  auto without_end = [](Bytes b) { return Bytes(b.begin(), b.end() - 4); };
  Bytes picture_code = without_end(one);
  picture_code.insert(picture_code.end(), {0, 0, 1, 0, 0x12});
  Bytes group_code = without_end(one);
  group_code.insert(group_code.end(), {0, 0, 1, 0xB8, 0x12});
  const Bytes mid = without_end(stream_of(p, {whole, whole}));
  struct Case {
    const char* name;
    Bytes stream;
    EngineResult result;
    const char* cause;
  };
  const Case cases[] = {
      {"inside a macroblock", Bytes(mid.begin(), mid.end() - 3), ERR_INVALID_DATA_FILE,
       "the input ends inside picture 2"},
      {"short of the last macroblock", without_end(stream_of(p, {whole, first_only})),
       ERR_INVALID_DATA_FILE, "the input ends inside picture 2"},
      {"at the next picture's code", picture_code, ERR_INVALID_DATA_FILE,
       "the input ends inside picture 2"},
      {"inside a group header", group_code, ERR_INVALID_DATA_FILE,
       "the input ends inside the headers after picture 1"},
      {"inside the sequence header", Bytes(one.begin(), one.begin() + 6), ERR_INVALID_DATA_FILE,
       "the input ends inside the headers after picture 0"},
      {"empty", {}, ERR_INVALID_VIDEO_STREAM, "no MPEG video sequence found"},
      {"no sequence header", Bytes(300, 0x55), ERR_INVALID_VIDEO_STREAM,
       "no MPEG video sequence found"},
      {"a group header alone", Bytes(group_code.end() - 5, group_code.end()),
       ERR_INVALID_VIDEO_STREAM, "no MPEG video sequence found"},
  };
  for (const Case& c : cases)
    for (std::size_t piece : {c.stream.size(), std::size_t{1}}) {
      forget_failure_notes();
      EXPECT_EQ(transcode(c.stream, std::max<std::size_t>(piece, 1)).result, c.result) << c.name;
      const char* cause = noted_failure_cause(c.result);
      EXPECT_STREQ(cause != nullptr ? cause : "", c.cause) << c.name << ", pieces of " << piece;
    }
  forget_failure_notes();
}

// The default intra matrix in the zigzag order a stream carries it, each
// weight times factor; weight 1 at the first AC position when lowered.
std::vector<int> coded_matrix(int factor, bool lowered = false) {
  std::vector<int> m;
  for (int i = 0; i < 64; ++i)
    m.push_back(kDefaultIntraMatrix[kZigzagScan[i]] * factor);
  if (lowered)
    m[1] = 1;
  return m;
}

// A stream with intra matrices of its own gives the DUV frame of the same
// picture coded with the default matrix: each AC level times the stream's
// weight over the default weight, rounded, clipped to the escape's range; a
// level that rounds to 0 leaves its run to the next coefficient. The
// matrix of the sequence header, MPEG-2 and MPEG-1, and a quant matrix
// extension's chroma intra matrix for 4:2:2, which leaves luminance as it is.
TEST(DuvTranscoderSyntax, OwnIntraMatricesAreRequantised) {
  StreamParams doubled;
  doubled.intra_matrix = coded_matrix(2);
  StreamParams doubled_mpeg1 = doubled;
  doubled_mpeg1.mpeg1 = true;
  StreamParams chroma;
  chroma.chroma_format = 2;
  chroma.chroma_intra_matrix = coded_matrix(2);
  StreamParams lowered;
  lowered.intra_matrix = coded_matrix(1, true);
  const char* one = "11 0 10";                           // run 0 level 1
  const char* two = "0100 0 10";                         // run 0 level 2
  const char* large = "000001 000000 011111010000 10";   // escape: run 0 level 2000
  const char* largest = "000001 000000 011111111111 10"; // level 2047
  struct Case {
    const char* name;
    StreamParams params;
    const char* luma_in;
    const char* luma_out;
    const char* chroma_in;
    const char* chroma_out;
  };
  const Case cases[] = {
      {"sequence header", doubled, one, two, one, two},
      {"MPEG-1", doubled_mpeg1, one, two, one, two},
      {"clipped", doubled, large, largest, one, two},
      {"4:2:2 chroma matrix", chroma, one, one, one, two},
      {"rounded away", lowered, "11 0 11 0 10", "011 0 10", "11 0 10", "10"},
  };
  for (const Case& c : cases) {
    TestMacroblock in;
    TestMacroblock out;
    const int blocks = c.params.chroma_format == 2 ? 8 : 6;
    for (int i = 0; i < blocks; ++i) {
      in.blocks.push_back({i, i < 4 ? c.luma_in : c.chroma_in});
      out.blocks.push_back({i, i < 4 ? c.luma_out : c.chroma_out});
    }
    StreamParams plain = c.params;
    plain.intra_matrix.clear();
    plain.chroma_intra_matrix.clear();
    const Transcoded t = convert(stream_of(c.params, {{{0, 3, {in, in}}}}));
    ASSERT_EQ(t.result, 0) << c.name;
    EXPECT_EQ(t.body, duv_body_of(plain, {{{0, 3, {out, out}}}})) << c.name;
  }
}

TEST(DuvTranscoderSyntax, FeedRefusesNothingToDo) {
  const std::uint8_t byte = 0;
  EXPECT_EQ(duv_transcoder_feed(nullptr, &byte, 1), ERR_INVALID_PARAMETER);
  EXPECT_EQ(duv_transcoder_destroy(nullptr), ERR_INVALID_PARAMETER);
  Transcoded out;
  DuvTranscoder* t = nullptr;
  ASSERT_EQ(duv_transcoder_create(collect_piece, &out, &t), 0);
  EXPECT_EQ(duv_transcoder_feed(t, &byte, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(duv_transcoder_destroy(t), 0);
}

} // namespace
