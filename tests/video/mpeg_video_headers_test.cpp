// The resumable MPEG header parsers on hand-built headers: size limits,
// rejected extensions, skipped bytes and user data, matrices, picture
// types, and parsing split across two chunks at every byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/video/mpeg_video_headers.h"
#include "tests/video/mpeg_stream_builder.h"

namespace {

using Parser = std::function<ParseOutcome(MpegHeaderReader*)>;

// The outcome and result of the last parser call, with the reader it worked on. A refused header
// also leaves the outcome at kParseSuspended, so only a non-zero result tells an error from a wait
// for more input.
struct Parsed {
  ParseOutcome outcome;
  EngineResult result;
  std::unique_ptr<MpegHeaderReader> m;
};

// Runs the parser on bytes handed over in two chunks split at `split`
// (0: one chunk); a parser that completes in the first never sees the second.
Parsed parse(const Bytes& bytes, const Parser& parser, std::size_t split = 0) {
  // These starting values are what an empty input returns, since no chunk is then begun and the
  // parser is never called.
  Parsed p{kParseSuspended, 0, std::make_unique<MpegHeaderReader>()};
  EXPECT_EQ(chunk_reader_init(&p.m->bits), 0);
  std::size_t at = 0;
  // The ends of the two chunks. With split 5 they are bytes 0 to 4 and the rest; with split 0 the
  // first end equals `at` and is skipped, so the whole input goes in as one chunk.
  for (std::size_t end : {split, bytes.size()}) {
    if (end <= at)
      continue;
    chunk_reader_begin(&p.m->bits, bytes.data() + at, static_cast<std::uint32_t>(end - at));
    // The second call gets the same reader, so the parser has to resume from the state it left
    // there, even in the middle of a field.
    p.outcome = parser(p.m.get());
    p.result = p.m->bits.result;
    at = end;
    // An error ends the run as completion does; otherwise the next call could overwrite the
    // outcome and result that the tests look at.
    if (p.outcome == kParseComplete || p.result != 0)
      break;
  }
  return p;
}

// The next 32 bits the reader would give.
std::uint32_t next_code(MpegHeaderReader* m) {
  std::uint32_t code = 0;
  EXPECT_TRUE(chunk_reader_peek(&m->bits, 32, &code));
  return code;
}

// A header without matrices: 64 bits after its start code, so it ends on a byte boundary. The
// extension start code behind it is what the parser meets next.
Bytes sequence_header(int width, int height) {
  BitWriter w;
  StreamParams p;
  p.width = width;
  p.height = height;
  put_sequence_header(w, p);
  w.start_code(0xB5);
  return w.bytes();
}

TEST(MpegVideoHeaders, SizeLimits) {
  struct Case {
    int width, height;
    bool accepted;
  };
  // Accepted sizes are multiples of 16 up to 720x576. 736 is a multiple but too wide, 712 is
  // narrow enough but 44.5 macroblocks wide, and 592 is 37 macroblocks but too high.
  for (const Case& c :
       {Case{720, 576, true}, Case{16, 16, true}, Case{352, 368, true}, Case{736, 576, false},
        Case{712, 576, false}, Case{720, 592, false}, Case{0, 16, false}, Case{8, 16, false},
        Case{16, 0, false}, Case{16, 8, false}}) {
    const Parsed p = parse(sequence_header(c.width, c.height), parse_sequence_header);
    EXPECT_EQ(p.result, c.accepted ? 0 : ERR_INVALID_VIDEO_STREAM) << c.width << "x" << c.height;
    EXPECT_EQ(p.outcome, c.accepted ? kParseComplete : kParseSuspended);
    if (c.accepted) {
      EXPECT_EQ(p.m->video.horizontal_size_value, static_cast<std::uint32_t>(c.width));
      EXPECT_EQ(p.m->video.vertical_size_value, static_cast<std::uint32_t>(c.height));
    }
  }
}

// A sequence header with both matrices, after leading bytes that hold a
// stray start code, parses the same wherever the input is split.
TEST(MpegVideoHeaders, SequenceHeaderSplitAnywhere) {
  BitWriter w;
  // Five zeros before the 1 make a prefix longer than the usual two, and the code it introduces is
  // a group's, so the search must go on to 0xB3.
  w.put_bytes({0, 0, 0, 0, 0, 1, 0xB8, 0x12, 0x34});
  w.start_code(0xB3);
  w.put(352, 12);
  w.put(288, 12);
  w.put(2, 4);
  w.put(5, 4);
  w.put(123456, 18);
  w.put(1, 1);
  w.put(777, 10);
  w.put(1, 1);
  // The values run from 8 to 71 and from 108 to 171. The fields before take 62 bits, so with its
  // load flag the first matrix starts at bit 63 and its values straddle bytes, while the second
  // starts at bit 576, on a byte boundary.
  for (int matrix = 0; matrix < 2; ++matrix) {
    w.put(1, 1);
    for (int i = 0; i < 64; ++i)
      w.put(static_cast<std::uint32_t>(8 + i + 100 * matrix), 8);
  }
  w.start_code(0xB5);
  const Bytes bytes = w.bytes();
  for (std::size_t split = 0; split < bytes.size(); ++split) {
    const Parsed p = parse(bytes, parse_sequence_header, split);
    ASSERT_EQ(p.outcome, kParseComplete) << split;
    const MpegVideoState& v = p.m->video;
    EXPECT_EQ(v.horizontal_size_value, 352u);
    EXPECT_EQ(v.vertical_size_value, 288u);
    EXPECT_EQ(v.aspect_ratio_information, 2u);
    EXPECT_EQ(v.frame_rate_code, 5u);
    EXPECT_EQ(v.bit_rate_value, 123456u);
    EXPECT_EQ(v.vbv_buffer_size_value, 777u);
    EXPECT_EQ(v.constrained_parameters_flag, 1u);
    // Entries 0 and 63 have the same place in zigzag and raster order, so these checks hold
    // whichever order the array is kept in.
    EXPECT_EQ(v.intra_quantiser_matrix[63], 8 + 63);
    EXPECT_EQ(v.non_intra_quantiser_matrix[0], 108);
    EXPECT_EQ(v.non_intra_quantiser_matrix[63], 108 + 63);
    // With a split, the parser may complete in the first chunk, which need not hold all 32 bits
    // that next_code peeks.
    if (split == 0) {
      EXPECT_EQ(next_code(p.m.get()), kExtensionStartCode);
    }
  }
}

TEST(MpegVideoHeaders, SizeExtensionIsRefused) {
  // Each extension holds the two bits above a 12-bit size, so a 1 adds 4,096 to the width or the
  // height.
  for (int field : {0, 1}) {
    BitWriter w;
    w.start_code(0xB5);
    w.put(1, 4);
    w.put(0x48, 8);
    w.put(1, 1);
    w.put(1, 2);
    w.put(field == 0 ? 1 : 0, 2); // horizontal_size_extension
    w.put(field == 1 ? 1 : 0, 2); // vertical_size_extension
    w.put(0, 12 + 1 + 8 + 1 + 7);
    w.start_code(0xB8);
    EXPECT_EQ(parse(w.bytes(), parse_sequence_extension).result, ERR_INVALID_VIDEO_STREAM);
  }
}

// After the sequence extension: user data (with bytes like partial start
// codes) and a sequence display extension pass; a scalable extension fails.
TEST(MpegVideoHeaders, ExtensionsAfterTheSequenceExtension) {
  BitWriter w;
  w.start_code(0xB2);
  // 0 0 2, 0 0 0 2 and the closing 0 1 each come close to the prefix 0 0 1 without forming it, so
  // user data must run on to the real start code after them.
  w.put_bytes({0, 0, 2, 0, 0, 0, 2, 0xFF, 0, 1});
  w.start_code(0xB5);
  w.put(2, 4);
  w.put(5, 3);
  w.put(1, 1);
  // Three one-byte colour fields, present because of the flag before them; the last, 3, is
  // matrix_coefficients.
  w.put(0x010203, 24);
  w.put(704, 14);
  w.put(1, 1);
  w.put(480, 14);
  w.start_code(0xB8);
  const Bytes accepted = w.bytes();
  for (std::size_t split = 0; split < accepted.size(); ++split) {
    // The second argument tells the parser what came before: 0 the sequence extension, 1 a group
    // header, 2 the picture headers. It decides which extensions are read.
    const Parsed p = parse(
        accepted, [](MpegHeaderReader* m) { return parse_extension_and_user_data(m, 0); }, split);
    ASSERT_EQ(p.outcome, kParseComplete) << split;
    EXPECT_EQ(p.m->video.video_format, 5u);
    EXPECT_EQ(p.m->video.matrix_coefficients, 3u);
    EXPECT_EQ(p.m->video.display_horizontal_size, 704u);
    EXPECT_EQ(p.m->video.display_vertical_size, 480u);
    if (split == 0) {
      EXPECT_EQ(next_code(p.m.get()), kGroupStartCode);
    }
  }
  BitWriter scalable;
  scalable.start_code(0xB5);
  scalable.put(5, 4);
  scalable.put(0, 28);
  scalable.start_code(0xB8);
  const Parsed p = parse(scalable.bytes(),
                         [](MpegHeaderReader* m) { return parse_extension_and_user_data(m, 0); });
  EXPECT_EQ(p.result, ERR_INVALID_VIDEO_STREAM);
  // The extension is noted in the state even though the stream is refused.
  EXPECT_EQ(p.m->video.sequence_scalable_seen, 1u);
}

// After a group header the parser completes without consuming the extension start code, which is
// left for whatever reads next.
TEST(MpegVideoHeaders, ExtensionAfterGroupHeaderStaysUnread) {
  BitWriter w;
  w.start_code(0xB5);
  w.put(8, 4);
  w.put(0, 28);
  const Parsed p =
      parse(w.bytes(), [](MpegHeaderReader* m) { return parse_extension_and_user_data(m, 1); });
  EXPECT_EQ(p.outcome, kParseComplete);
  EXPECT_EQ(next_code(p.m.get()), kExtensionStartCode);
}

// A quant matrix extension replaces the intra matrix; a copyright
// extension follows it.
TEST(MpegVideoHeaders, PictureExtensions) {
  BitWriter w;
  w.start_code(0xB5);
  w.put(3, 4);
  w.put(1, 1);
  for (int i = 0; i < 64; ++i)
    w.put(static_cast<std::uint32_t>(200 - i), 8);
  // The other three matrices are not loaded. The extension is 4 + 1 + 512 + 3 = 520 bits, a whole
  // 65 bytes.
  w.put(0, 3);
  w.start_code(0xB5);
  w.put(4, 4);
  w.put(1, 1);
  w.put(0x42, 8);
  w.put(1, 1);
  w.put(0, 8);
  w.put(0xABCDE, 20);
  w.put(1, 1);
  w.put(0x12345, 22);
  w.put(1, 1);
  w.put(0x3FFFFF, 22);
  w.start_code(0x01);
  const Bytes bytes = w.bytes();
  for (std::size_t split = 0; split < bytes.size(); ++split) {
    const Parsed p = parse(
        bytes, [](MpegHeaderReader* m) { return parse_extension_and_user_data(m, 2); }, split);
    ASSERT_EQ(p.outcome, kParseComplete) << split;
    EXPECT_EQ(p.m->video.intra_quantiser_matrix[0], 200);
    EXPECT_EQ(p.m->video.intra_quantiser_matrix[63], 137);
    EXPECT_EQ(p.m->video.copyright_identifier, 0x42u);
    EXPECT_EQ(p.m->video.copyright_number_1, 0xABCDEu);
    EXPECT_EQ(p.m->video.copyright_number_3, 0x3FFFFFu);
    if (split == 0) {
      EXPECT_EQ(next_code(p.m.get()), kSliceStartCodeFirst);
    }
  }
}

TEST(MpegVideoHeaders, OnlyIPicturesPass) {
  for (std::uint32_t type = 1; type <= 4; ++type) {
    BitWriter w;
    w.start_code(0x00);
    w.put(77, 10);
    w.put(type, 3);
    w.put(0xFFFF, 16);
    // A 1 announces one more byte and a 0 ends the list, so the bits are 1 + 8 + 1 + 8 + 1 = 19;
    // the parser must pass them all to reach the slice start code.
    w.put(0b1'10101010'1'01010101'0, 19); // two extra_information_picture bytes
    w.start_code(0x01);
    const Parsed p = parse(w.bytes(), parse_picture_header);
    EXPECT_EQ(p.result, type == 1 ? 0 : ERR_VIDEO_NOT_COMPLIANT) << type;
    if (type == 1) {
      EXPECT_EQ(p.m->video.temporal_reference, 77u);
      EXPECT_EQ(next_code(p.m.get()), kSliceStartCodeFirst);
    }
  }
}

TEST(MpegVideoHeaders, Mpeg1Defaults) {
  MpegVideoState v{};
  // Both fields start at the opposite of their MPEG-1 value, so the checks below show that the
  // call overwrites what an earlier stream could have left.
  v.intra_vlc_format = 1;
  v.frame_pred_frame_dct = 0;
  set_mpeg1_defaults(&v);
  EXPECT_EQ(v.chroma_format, 1u);
  EXPECT_EQ(v.picture_structure, 3u);
  EXPECT_EQ(v.frame_pred_frame_dct, 1u);
  EXPECT_EQ(v.intra_vlc_format, 0u);
  EXPECT_EQ(v.intra_dc_precision, 0u);
  EXPECT_EQ(v.chroma_420_type, 1u);
  EXPECT_EQ(v.progressive_frame, 1u);
}

} // namespace
