// The body size an encode job announces before it runs (the figure it is
// refused by when the ADS header could not count it) is the body it then
// writes, for every body layout: 16-bit and 8-bit PCM, ADPCM, mono and
// stereo, whole and partial units and frames.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/ads_encoder.h"
#include "tests/support/files.h"
#include "tests/support/test_sink.h"

namespace {

struct BodyCase {
  std::string name;
  std::size_t input_bytes;
  int adpcm;
  int stereo;
  int eight_bit;
  std::uint32_t interleave;
  std::uint64_t body; // worked out by hand in the case's comment
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

std::vector<BodyCase> cases() {
  return {
      // 1000 bytes in units of 512: two units.
      {"pcm_mono_partial_unit", 1000, 0, 0, 0, 512, 1024},
      // Stereo units of 2 x 512 bytes: 2048 bytes fill exactly two.
      {"pcm_stereo_whole_units", 2048, 0, 1, 0, 512, 2048},
      // 8-bit stereo reads 2 x 256 bytes a unit and writes 2 x 512: 513 bytes
      // need two reads, two units of 1024.
      {"pcm_8_bit_stereo", 513, 0, 1, 1, 512, 2048},
      // 56 mono samples: zero block, two blocks, closing block = 64 bytes.
      {"adpcm_56_samples_interleave_32", 112, 1, 0, 0, 32, 64},
      {"adpcm_56_samples_interleave_512", 112, 1, 0, 0, 512, 512},
      // 30 samples: the last group of 2 filled up, still 4 blocks.
      {"adpcm_30_samples", 60, 1, 0, 0, 16, 64},
      // 57 stereo frames and 3 bytes of a frame: 3 groups, 5 blocks = 80 bytes
      // per channel, three units of 32 per channel.
      {"adpcm_stereo_partial_frame", 231, 1, 1, 0, 32, 192},
      // 8-bit stereo: 2-byte frames, 100 frames = 4 groups, 6 blocks = 96 bytes
      // per channel, one unit of 128 per channel.
      {"adpcm_8_bit_stereo", 200, 1, 1, 1, 128, 256},
      // Less than a frame: the zero block and the closing block.
      {"adpcm_no_whole_frame", 3, 1, 1, 0, 16, 64},
  };
}

class AdsBodySize : public testing::TestWithParam<BodyCase> {};

TEST_P(AdsBodySize, IsTheBodyTheJobWrites) {
  const BodyCase& c = GetParam();
  ScratchDir dir, tmp;
  setenv("TMPDIR", tmp.path().c_str(), 1);
  Bytes input(c.input_bytes);
  for (std::size_t i = 0; i < input.size(); ++i)
    input[i] = static_cast<std::uint8_t>(i * 37);
  write_bytes(dir.file("in.raw"), input);

  AdsEncoder* encoder = nullptr;
  ASSERT_EQ(ads_encoder_create(dir.file("out.ads").c_str(), 0, c.adpcm, &encoder), 0);
  ASSERT_EQ(ads_encoder_attach_raw(encoder, dir.file("in.raw").c_str()), 0);
  encoder->sample.stereo = c.stereo;
  encoder->sample.eight_bit = c.eight_bit;
  encoder->sample.sample_rate = 8000;
  encoder->interleave_size = c.interleave;
  std::uint64_t announced = 0;
  EXPECT_EQ(ads_encoder_body_size(encoder, &announced), 0);
  EXPECT_EQ(ads_encoder_run(encoder), 0);
  EXPECT_EQ(ads_encoder_release(encoder), 0);
  unsetenv("TMPDIR");

  EXPECT_EQ(announced, c.body);
  EXPECT_EQ(read_bytes(dir.file("out.ads")).size(), 40 + c.body);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, AdsBodySize, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A WAV file that declares more data than it holds announces the body of the
// bytes that are there: 16 of its declared 4000.
TEST(AdsBodySize, CountsOnlyTheDataTheFileHolds) {
  ScratchDir dir;
  // RIFF, a 16-byte PCM format chunk (mono, 8000 Hz, 16-bit), a "data"
  // chunk declaring 4000 bytes, then 16 bytes.
  const std::string wave = std::string("RIFF\0\0\0\0WAVEfmt \x10\0\0\0", 20) +
                           std::string("\x01\0\x01\0\x40\x1F\0\0\x80\x3E\0\0\x02\0\x10\0", 16) +
                           std::string("data\xA0\x0F\0\0", 8) + std::string(16, '\x01');
  write_text(dir.file("short.wav"), wave);
  AdsEncoder* encoder = nullptr;
  ASSERT_EQ(ads_encoder_create(dir.file("out.ads").c_str(), 0, 0, &encoder), 0);
  ASSERT_EQ(ads_encoder_attach_wave(encoder, dir.file("short.wav").c_str()), 0);
  std::uint64_t announced = 0;
  EXPECT_EQ(ads_encoder_body_size(encoder, &announced), 0);
  EXPECT_EQ(announced, 512u); // one mono unit of 512 bytes
  ads_encoder_release(encoder);
}

} // namespace
