// The DUV decoder on hand-built files: DC prediction, inverse scan and
// quantisation, field DCT, 4:2:2 chroma, the body's layout, and the place of
// every kind of bad data.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/error_text.h"
#include "engine/video/duv_decoder.h"
#include "engine/video/inverse_dct.h"
#include "tests/duvview/duv_builder.h"
#include "tests/support/files.h"

namespace {

struct Decoded {
  EngineResult result = 0; // the first failure, or RESULT_END_OF_FILE
  std::vector<DuvPicture> pictures;
  std::uint32_t error_frame = 0;
  std::int64_t error_offset = -1;
  std::string error_text;
};

Decoded decode(const Bytes& file, int chroma_422 = 0) {
  ScratchDir dir;
  write_bytes(dir.file("in.duv"), file);
  error_text_clear();
  Decoded out;
  DuvDecoder* d = nullptr;
  out.result = duv_decoder_open(dir.file("in.duv").c_str(), chroma_422, &d);
  DuvDecoderPtr owned(d);
  while (out.result == 0) {
    DuvPicture picture{};
    out.result = duv_decoder_read_frame(d, &picture);
    if (out.result == 0)
      out.pictures.push_back(std::move(picture));
  }
  if (d != nullptr) {
    out.error_frame = d->error_frame;
    out.error_offset = d->error_offset;
  }
  out.error_text = error_text_take();
  return out;
}

// Every sample of the w x h area at (x, y) of the plane has the value.
void expect_area(const DuvPicture& p, int plane, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                 std::uint32_t h, int value) {
  std::uint32_t stride = plane == 0 ? p.width : p.chroma_width;
  for (std::uint32_t row = y; row < y + h; ++row)
    for (std::uint32_t col = x; col < x + w; ++col)
      ASSERT_EQ(p.planes[plane][row * stride + col], value)
          << "plane " << plane << " at " << col << "," << row;
}

// One macroblock of DC-only blocks with these DC differences.
void put_dc_macroblock(BitWriter& w, std::initializer_list<int> differences,
                       DctTable table = DctTable::zero) {
  int b = 0;
  for (int difference : differences) {
    put_dc_block(w, b < 4 ? 0 : 1 + (b & 1), difference, table);
    ++b;
  }
}

TEST(DuvDecoder, DcPredictionRunsThroughTheFrameAndRestartsWithEach) {
  BitWriter w;
  w.put(0x00, 8); // flags: MPEG-2, intra_dc_precision 0
  put_type(w, 4);
  put_dc_macroblock(w, {8, 8, -16, 0, 4, -4});
  w.put(vlc_address_increment_code(1));
  put_type(w, 0);
  put_dc_macroblock(w, {2, 0, 0, 0, 0, 1});
  end_frame(w);
  w.put(0x02, 8); // intra_dc_precision 2: predictors start at 512, DC step 2
  put_type(w, 4);
  put_dc_macroblock(w, {40, 0, 0, 0, 0, -8});
  w.put(vlc_address_increment_code(1));
  put_type(w, 0);
  put_dc_macroblock(w, {0, 0, 0, 0, 0, 0});
  end_frame(w);
  end_sequence(w);

  Decoded d = decode(duv_file(32, 16, 2, w.bytes()));
  ASSERT_EQ(d.result, RESULT_END_OF_FILE) << d.error_text;
  ASSERT_EQ(d.pictures.size(), 2u);
  const DuvPicture& a = d.pictures[0];
  EXPECT_EQ(a.width, 32u);
  EXPECT_EQ(a.chroma_height, 8u);
  expect_area(a, 0, 0, 0, 8, 8, 136);
  expect_area(a, 0, 8, 0, 8, 8, 144);
  expect_area(a, 0, 0, 8, 16, 8, 128);
  expect_area(a, 0, 16, 0, 16, 16, 130); // second macroblock: prediction carried on
  expect_area(a, 1, 0, 0, 16, 8, 132);
  expect_area(a, 2, 0, 0, 8, 8, 124);
  expect_area(a, 2, 8, 0, 8, 8, 125);
  const DuvPicture& b = d.pictures[1];
  expect_area(b, 0, 0, 0, 32, 16, 138); // (512 + 40) * 2 / 8
  expect_area(b, 1, 0, 0, 16, 8, 128);
  expect_area(b, 2, 0, 0, 16, 8, 126);
}

// One AC coefficient in the first luminance block of a 16x16 frame.
struct AcCase {
  const char* name;
  std::uint8_t flags;
  int quantiser_code;
  std::function<void(BitWriter&)> coefficients; // the codes after the DC
  int position;                                 // raster position it lands on
  int value;                                    // its reconstructed value
};

class AcCoefficient : public testing::TestWithParam<AcCase> {};

TEST_P(AcCoefficient, FollowsScanQuantiserAndReconstructionRules) {
  const AcCase& c = GetParam();
  const DctTable table = (c.flags & kDuvFlagIntraVlcFormat) ? DctTable::one : DctTable::zero;
  BitWriter w;
  w.put(c.flags, 8);
  put_type(w, c.quantiser_code);
  put_dc(w, 0, 0);
  c.coefficients(w);
  w.put(vlc_dct_end_of_block(table));
  for (int b = 1; b < 6; ++b)
    put_dc_block(w, b < 4 ? 0 : 1 + (b & 1), 0, table);
  end_frame(w);
  end_sequence(w);
  Decoded d = decode(duv_file(16, 16, 1, w.bytes()));
  ASSERT_EQ(d.result, RESULT_END_OF_FILE) << d.error_text;

  std::int32_t coefficients[64] = {};
  coefficients[0] = 128 * 8;
  coefficients[c.position] = c.value;
  const bool mpeg1 = (c.flags & kDuvFlagMpeg1) != 0;
  if (!mpeg1 && (coefficients[0] + c.value) % 2 == 0)
    coefficients[63] ^= 1;
  std::uint8_t expected[64];
  inverse_dct_put(coefficients, expected, 8);
  const DuvPicture& p = d.pictures[0];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(p.planes[0][y * 16 + x], expected[y * 8 + x]) << x << "," << y;
  expect_area(p, 0, 8, 0, 8, 16, 128);
}

// B-14 "11s" and B-15 "10s" are run 0, level 1.
const AcCase kAcCases[] = {
    {"zigzag_linear", 0x00, 4, [](BitWriter& w) { w.put(0b110, 3); }, 1, 8},
    {"zigzag_escape_negative", 0x00, 4, [](BitWriter& w) { put_escape(w, 2, -3); }, 16, -28},
    {"alternate_scan", 0x10, 4, [](BitWriter& w) { put_escape(w, 2, -3); }, 24, -33},
    {"non_linear_scale", 0x40, 25, [](BitWriter& w) { put_escape(w, 0, 5); }, 1, 320},
    {"table_one", 0x20, 4, [](BitWriter& w) { w.put(0b101, 3); }, 1, -8},
    {"saturation", 0x00, 31, [](BitWriter& w) { put_escape(w, 0, 2047); }, 1, 2047},
    {"mpeg1_made_odd", 0x80, 4, [](BitWriter& w) { put_escape_mpeg1(w, 0, 5); }, 1, 39},
    {"mpeg1_odd_kept", 0x80, 3, [](BitWriter& w) { put_escape_mpeg1(w, 2, 3); }, 16, 21},
    {"mpeg1_long_escape", 0x80, 4, [](BitWriter& w) { put_escape_mpeg1(w, 0, 200); }, 1, 1599},
    {"mpeg1_long_negative", 0x80, 4, [](BitWriter& w) { put_escape_mpeg1(w, 0, -200); }, 1, -1599},
    {"last_position", 0x00, 1, [](BitWriter& w) { put_escape(w, 62, 1); }, 63, 10},
};
INSTANTIATE_TEST_SUITE_P(Cases, AcCoefficient, testing::ValuesIn(kAcCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FieldDct : public testing::TestWithParam<int> {};

TEST_P(FieldDct, LuminanceAndFourTwoTwoChromaFollowDctType) {
  const int field = GetParam();
  BitWriter w;
  w.put(kDuvFlagDctType, 8);
  w.put(vlc_macroblock_type_intra_code(kMacroblockIntraQuantiser));
  w.put(static_cast<std::uint32_t>(field), 1);
  w.put(4, 5);
  put_dc_macroblock(w, {8, 0, -16, 0, 4, -4, 4, -4});
  end_frame(w);
  end_sequence(w);
  Decoded d = decode(duv_file(16, 16, 1, w.bytes()), 1);
  ASSERT_EQ(d.result, RESULT_END_OF_FILE) << d.error_text;
  const DuvPicture& p = d.pictures[0];
  ASSERT_EQ(p.chroma_height, 16u);
  // Upper blocks (136 / Cb 132 / Cr 124) and lower blocks (120 / 136 / 120)
  // fill rows 0-7 and 8-15 with frame DCT, even and odd rows with field DCT.
  const int upper[3] = {136, 132, 124};
  const int lower[3] = {120, 136, 120};
  for (int plane = 0; plane < 3; ++plane)
    for (std::uint32_t row = 0; row < 16; ++row) {
      bool is_upper = field ? row % 2 == 0 : row < 8;
      expect_area(p, plane, 0, row, plane == 0 ? 16 : 8, 1, is_upper ? upper[plane] : lower[plane]);
    }
}
INSTANTIATE_TEST_SUITE_P(Kinds, FieldDct, testing::Values(0, 1), [](const auto& info) {
  return std::string(info.param != 0 ? "FieldDct" : "FrameDct");
});

// A frame holding one 16x16 macroblock of flat luminance value * 8 / 8.
void put_flat_frame(BitWriter& w, int difference) {
  w.put(0x00, 8);
  put_type(w, 2);
  put_dc_macroblock(w, {difference, 0, 0, 0, 0, 0});
  end_frame(w);
}

TEST(DuvDecoder, ReadsFramesOfEverySequenceAndSkipsWithoutDecoding) {
  BitWriter w;
  put_flat_frame(w, 10);
  put_flat_frame(w, 20);
  end_sequence(w);
  put_flat_frame(w, 30);
  end_sequence(w);
  const Bytes file = duv_file(16, 16, 3, w.bytes());
  Decoded d = decode(file);
  ASSERT_EQ(d.result, RESULT_END_OF_FILE) << d.error_text;
  ASSERT_EQ(d.pictures.size(), 3u);
  expect_area(d.pictures[2], 0, 0, 0, 16, 16, 158);

  ScratchDir dir;
  write_bytes(dir.file("in.duv"), file);
  DuvDecoder* decoder = nullptr;
  ASSERT_EQ(duv_decoder_open(dir.file("in.duv").c_str(), 0, &decoder), 0);
  DuvDecoderPtr owned(decoder);
  EXPECT_EQ(decoder->frame_count, 3u);
  EXPECT_EQ(duv_decoder_skip_frame(decoder), 0);
  DuvPicture second{};
  ASSERT_EQ(duv_decoder_read_frame(decoder, &second), 0);
  expect_area(second, 0, 0, 0, 16, 16, 148);
  EXPECT_EQ(duv_decoder_skip_frame(decoder), 0);
  EXPECT_EQ(duv_decoder_skip_frame(decoder), RESULT_END_OF_FILE);
}

TEST(DuvDecoder, MacroblocksLeftOutKeepWhatThePictureHeld) {
  BitWriter w;
  w.put(0x00, 8);
  put_type(w, 2);
  put_dc_macroblock(w, {10, 0, 0, 0, 0, 0});
  for (int mb = 1; mb < 3; ++mb) {
    w.put(vlc_address_increment_code(1));
    put_type(w, 0);
    put_dc_macroblock(w, {10, 0, 0, 0, 0, 0}); // 148, then 158
  }
  end_frame(w);
  w.put(0x00, 8); // the middle macroblock left out
  put_type(w, 2);
  put_dc_macroblock(w, {-10, 0, 0, 0, 0, 0});
  w.put(vlc_address_increment_code(2));
  put_type(w, 0);
  put_dc_macroblock(w, {20, 0, 0, 0, 0, 0});
  end_frame(w);
  end_sequence(w);
  const Bytes file = duv_file(48, 16, 2, w.bytes());

  ScratchDir dir;
  write_bytes(dir.file("in.duv"), file);
  DuvDecoder* decoder = nullptr;
  ASSERT_EQ(duv_decoder_open(dir.file("in.duv").c_str(), 0, &decoder), 0);
  DuvDecoderPtr owned(decoder);
  DuvPicture picture{};
  ASSERT_EQ(duv_decoder_read_frame(decoder, &picture), 0);
  ASSERT_EQ(duv_decoder_read_frame(decoder, &picture), 0);
  expect_area(picture, 0, 0, 0, 16, 16, 118);
  expect_area(picture, 0, 16, 0, 16, 16, 148);
  expect_area(picture, 0, 32, 0, 16, 16, 138);
  DuvPicture fresh{};
  ASSERT_EQ(duv_decoder_open(dir.file("in.duv").c_str(), 0, &decoder), 0);
  owned.reset(decoder);
  ASSERT_EQ(duv_decoder_skip_frame(decoder), 0);
  ASSERT_EQ(duv_decoder_read_frame(decoder, &fresh), 0);
  expect_area(fresh, 0, 16, 0, 16, 16, 0); // black in a new picture
}

TEST(DuvDecoder, FramesLargerThanOneReadDecode) {
  // 720x576 with eight escapes in every block: about 250 KB per frame.
  BitWriter w;
  for (int frame = 0; frame < 2; ++frame) {
    w.put(0x00, 8);
    for (int mb = 0; mb < 45 * 36; ++mb) {
      if (mb > 0)
        w.put(vlc_address_increment_code(1));
      put_type(w, mb == 0 ? 1 : 0);
      for (int b = 0; b < 6; ++b) {
        put_dc(w, b < 4 ? 0 : 1 + (b & 1), 0);
        for (int i = 0; i < 8; ++i)
          put_escape(w, 0, i % 2 ? 1 : -1);
        w.put(kDctEndOfBlockZero);
      }
    }
    end_frame(w);
  }
  end_sequence(w);
  Decoded d = decode(duv_file(720, 576, 2, w.bytes()));
  ASSERT_EQ(d.result, RESULT_END_OF_FILE) << d.error_text;
  ASSERT_EQ(d.pictures.size(), 2u);
  // Every block is alike: DC 128 x 8 = 1024, and the escapes' levels -1, +1,
  // -1, ... at zigzag positions 1 to 8 (raster 1, 8, 16, 9, 2, 3, 10, 17)
  // become level x 2 x W / 16 with quantiser_scale 2 and the default intra
  // weights W 16, 16, 19, 16, 19, 22, 22, 22: -2, +2, -2, +2, -2, +2, -2, +2.
  // Their sum is 1024, even, so coefficient 63 becomes 1. The 8x8 inverse
  // DCT of that block, worked with the cosines, is 126.93 at column 7 of row
  // 1, 129.11 at column 4 of row 4 and 126.97 at column 1 of row 6.
  const DuvPicture& first = d.pictures[0];
  EXPECT_EQ(first.planes[0][1 * 720 + 7], 127);
  EXPECT_EQ(first.planes[1][4 * 360 + 4], 129);
  EXPECT_EQ(first.planes[2][6 * 360 + 1], 127);
  for (int plane = 0; plane < 3; ++plane)
    EXPECT_EQ(d.pictures[1].planes[plane], first.planes[plane]) << "plane " << plane;
}

// Bad data: the case writes a body (it may ask for the byte where the fault
// starts through mark) or edits the whole file.
struct BadCase {
  const char* name;
  std::function<void(BitWriter&, std::size_t& mark)> body;
  std::function<void(Bytes&)> edit; // may be empty
  std::uint32_t frames;             // the header's frame count
  std::uint32_t frame;              // the frame named by the error
  std::int64_t offset; // a header byte; -1: the mark (+16 for the header); -2: the file length
  const char* reason;
};

class BadData : public testing::TestWithParam<BadCase> {};

TEST_P(BadData, IsRefusedWithFrameAndBytePosition) {
  const BadCase& c = GetParam();
  BitWriter w;
  std::size_t mark = 0;
  c.body(w, mark);
  Bytes file = duv_file(32, 16, c.frames, w.bytes());
  if (c.edit)
    c.edit(file);
  Decoded d = decode(file);
  EXPECT_EQ(d.result, ERR_INVALID_DUV_FILE);
  std::int64_t offset = c.offset == -1   ? static_cast<std::int64_t>(mark + kDuvHeaderSize)
                        : c.offset == -2 ? static_cast<std::int64_t>(file.size())
                                         : c.offset;
  const bool header = c.offset >= 0; // a header fault leaves no decoder
  const std::string place =
      header ? "header byte " + std::to_string(offset)
             : "frame " + std::to_string(c.frame) + ", byte " + std::to_string(offset);
  EXPECT_NE(d.error_text.find(place + ": " + c.reason), std::string::npos) << d.error_text;
  if (!header) {
    EXPECT_EQ(d.error_frame, c.frame);
    EXPECT_EQ(d.error_offset, offset);
  }
}

// A valid two-macroblock frame.
void good_frame(BitWriter& w) {
  w.put(0x00, 8);
  put_type(w, 3);
  put_dc_macroblock(w, {1, 2, 3, 4, 5, 6});
  w.put(vlc_address_increment_code(1));
  put_type(w, 0);
  put_dc_macroblock(w, {-1, -2, -3, -4, -5, -6});
  end_frame(w);
}

// A good frame, then one whose first macroblock is followed by the bad bits;
// the case sets mark to the byte where the fault starts.
std::function<void(BitWriter&, std::size_t&)>
second_frame_with(std::function<void(BitWriter&, std::size_t&)> bad) {
  return [bad](BitWriter& w, std::size_t& mark) {
    good_frame(w);
    w.put(0x00, 8);
    put_type(w, 3);
    put_dc_macroblock(w, {0, 0, 0, 0, 0, 0});
    bad(w, mark);
    w.put(0xFFFFFFFF, 32);
    end_frame(w);
    end_sequence(w);
  };
}

// The second macroblock up to its first DC value.
void second_macroblock(BitWriter& w) {
  w.put(vlc_address_increment_code(1));
  put_type(w, 0);
  put_dc(w, 0, 0);
}

void two_good_frames(BitWriter& w, std::size_t&) {
  good_frame(w);
  good_frame(w);
  end_sequence(w);
}

const BadCase kBadCases[] = {
    {"bad_magic", two_good_frames, [](Bytes& f) { f[0] = 'D'; }, 2, 0, 0, "no DUV header"},
    {"size_not_file_length", two_good_frames, [](Bytes& f) { f.push_back(0); }, 2, 0, 4,
     "size does not match the file length"},
    {"width_not_multiple_of_16", two_good_frames, [](Bytes& f) { f[8] = 24; }, 2, 0, 8,
     "picture size"},
    {"fewer_frames_than_header",
     two_good_frames,
     {},
     3,
     2,
     -2,
     "the body ends before the frame count of the header"},
    {"more_frames_than_header",
     [](BitWriter& w, std::size_t& mark) {
       good_frame(w);
       mark = w.byte_count();
       good_frame(w);
       end_sequence(w);
     },
     {},
     1,
     1,
     -1,
     "more frames than the header counts"},
    {"no_sequence_end",
     [](BitWriter& w, std::size_t&) {
       good_frame(w);
       good_frame(w);
     },
     {},
     2,
     2,
     -2,
     "the body ends without a sequence end code"},
    {"cut_inside_frame",
     [](BitWriter& w, std::size_t&) {
       good_frame(w);
       w.put(0x00, 8);
       put_type(w, 3);
       put_dc_macroblock(w, {0, 0, 0});
     },
     {},
     2,
     1,
     -2,
     "the file ends inside the frame"},
    {"start_code_inside_frame",
     [](BitWriter& w, std::size_t& mark) {
       good_frame(w);
       w.put(0x00, 8);
       put_type(w, 3);
       mark = w.byte_count() + 1;
       w.put_bytes({0x00, 0x00, 0x01, 0xB3});
       end_frame(w);
       end_sequence(w);
     },
     {},
     2,
     1,
     -1,
     "unexpected start code inside the frame"},
    {"invalid_coefficient_code",
     second_frame_with([](BitWriter& w, std::size_t& mark) {
       second_macroblock(w);
       mark = w.byte_count();
       w.put(0x0001, 16); // 0000 0000 0000 0001: no code of Table B-14
     }),
     {},
     2,
     1,
     -1,
     "invalid DCT coefficient code"},
    {"run_past_block_end",
     second_frame_with([](BitWriter& w, std::size_t& mark) {
       second_macroblock(w);
       put_escape(w, 40, 1);
       mark = w.byte_count();
       put_escape(w, 40, 1);
     }),
     {},
     2,
     1,
     -1,
     "DCT coefficients run past the end of the block"},
    {"escape_level_zero",
     second_frame_with([](BitWriter& w, std::size_t& mark) {
       second_macroblock(w);
       mark = w.byte_count();
       put_escape(w, 0, 0);
     }),
     {},
     2,
     1,
     -1,
     "escape with level 0"},
    {"dc_out_of_range",
     second_frame_with([](BitWriter& w, std::size_t& mark) {
       w.put(vlc_address_increment_code(1));
       put_type(w, 0);
       mark = w.byte_count();
       put_dc(w, 0, 200);
     }),
     {},
     2,
     1,
     -1,
     "DC value out of range"},
    {"invalid_macroblock_type",
     second_frame_with([](BitWriter& w, std::size_t& mark) {
       w.put(vlc_address_increment_code(1));
       mark = w.byte_count();
       w.put(0, 2);
     }),
     {},
     2,
     1,
     -1,
     "invalid macroblock_type"},
    {"address_beyond_picture",
     second_frame_with([](BitWriter& w, std::size_t& mark) {
       second_macroblock(w);
       w.put(kDctEndOfBlockZero);
       for (int component : {0, 0, 0, 1, 2})
         put_dc_block(w, component, 0, DctTable::zero);
       mark = w.byte_count();
       w.put(vlc_address_increment_code(3)); // 32x16 codes two rows: addresses 0..3
     }),
     {},
     2,
     1,
     -1,
     "macroblock address beyond the picture"},
    {"first_macroblock_without_quantiser",
     [](BitWriter& w, std::size_t& mark) {
       good_frame(w);
       w.put(0x00, 8);
       put_type(w, 0);
       mark = w.byte_count();
       put_dc_macroblock(w, {0, 0, 0, 0, 0, 0});
       end_frame(w);
       end_sequence(w);
     },
     {},
     2,
     1,
     -1,
     "first macroblock without quantiser_scale_code"},
    {"data_after_last_macroblock",
     [](BitWriter& w, std::size_t& mark) {
       good_frame(w);
       w.put(0x00, 8);
       put_type(w, 3);
       put_dc_macroblock(w, {0, 0, 0, 0, 0, 0});
       w.put(vlc_address_increment_code(1));
       put_type(w, 0);
       put_dc_macroblock(w, {0, 0, 0, 0, 0, 0});
       w.align();
       mark = w.byte_count();
       w.put_bytes({0x00, 0x00, 0x00, 0x00, 0x01, 0xB0});
       end_sequence(w);
     },
     {},
     2,
     1,
     -1,
     "data between the last macroblock and the frame end code"},
    // The picture of the header is two macroblocks; the second frame holds one.
    {"frame_ends_before_the_picture",
     [](BitWriter& w, std::size_t& mark) {
       good_frame(w);
       w.put(0x00, 8);
       put_type(w, 3);
       put_dc_macroblock(w, {0, 0, 0, 0, 0, 0});
       mark = w.byte_count();
       end_frame(w);
       end_sequence(w);
     },
     {},
     2,
     1,
     -1,
     "the frame ends before the picture is filled"},
};
INSTANTIATE_TEST_SUITE_P(Cases, BadData, testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame of two macroblocks (32x16) with 8 blocks each: 4:2:2.
void good_422_frame(BitWriter& w) {
  w.put(0x00, 8);
  put_type(w, 3);
  put_dc_macroblock(w, {1, 2, 3, 4, 5, 6, 7, 8});
  w.put(vlc_address_increment_code(1));
  put_type(w, 0);
  put_dc_macroblock(w, {-1, -2, -3, -4, -5, -6, -7, -8});
  end_frame(w);
}

// Finding out the chroma format: the first frame decides, it is not taken,
// and what the first read then tells is all the pending text gains.
struct ChromaCase {
  const char* name;
  std::function<void(BitWriter&)> body;
  std::uint32_t frames;
  int chroma_422;     // found out
  EngineResult first; // the first read's result
  const char* told;   // a line the first read adds, or ""
};

class FindChroma : public testing::TestWithParam<ChromaCase> {};

TEST_P(FindChroma, TakesTheFormatTheFirstFrameFits) {
  const ChromaCase& c = GetParam();
  BitWriter w;
  c.body(w);
  ScratchDir dir;
  write_bytes(dir.file("in.duv"), duv_file(32, 16, c.frames, w.bytes()));
  DuvDecoder* opened = nullptr;
  ASSERT_EQ(duv_decoder_open(dir.file("in.duv").c_str(), 0, &opened), 0);
  DuvDecoderPtr decoder(opened);
  error_text_clear();
  error_text_append_line("before");
  ASSERT_EQ(duv_decoder_find_chroma(opened), 0);
  EXPECT_EQ(opened->chroma_422, c.chroma_422);
  EXPECT_EQ(error_text_take(), "before\n");
  DuvPicture picture{};
  EXPECT_EQ(duv_decoder_read_frame(opened, &picture), c.first);
  const std::string told = error_text_take();
  EXPECT_EQ(told, c.told[0] == '\0' ? "" : std::string(c.told) + "\n");
  if (c.first == 0) { // the frame found out with is the first one read
    EXPECT_EQ(picture.chroma_height, c.chroma_422 ? 16u : 8u);
  }
}

const ChromaCase kChromaCases[] = {
    {"four_two_zero",
     [](BitWriter& w) {
       good_frame(w);
       end_sequence(w);
     },
     1, 0, 0, ""},
    {"four_two_two",
     [](BitWriter& w) {
       good_422_frame(w);
       end_sequence(w);
     },
     1, 1, 0, ""},
    {"after_sequence_end",
     [](BitWriter& w) {
       end_sequence(w);
       good_422_frame(w);
       end_sequence(w);
     },
     1, 1, 0, ""},
    // Bad data either way: told as 4:2:0 data (its one macroblock ends at
    // byte 21), once, when it is read.
    {"neither",
     [](BitWriter& w) {
       w.put(0x00, 8);
       put_type(w, 3);
       put_dc_macroblock(w, {0, 0, 0, 0, 0, 0});
       end_frame(w);
       end_sequence(w);
     },
     1, 0, ERR_INVALID_DUV_FILE, "frame 0, byte 21: the frame ends before the picture is filled"},
    {"bad_before_the_frame", [](BitWriter& w) { good_422_frame(w); }, 0, 0, ERR_INVALID_DUV_FILE,
     "frame 0, byte 16: more frames than the header counts"},
    {"no_frame", [](BitWriter& w) { end_sequence(w); }, 0, 0, RESULT_END_OF_FILE, ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, FindChroma, testing::ValuesIn(kChromaCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
