// The ADPCM block codec: the worked examples as a table, the packers, round
// trips on synthetic signals with a signal-to-noise floor, and multi-block
// reference vectors worked from the block format, encoded and decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "player/codec/adpcm.h"
#include "tests/support/signal.h"

namespace {

using Block = std::array<std::uint8_t, kAdpcmBlockBytes>;
using Samples = std::array<std::int16_t, kAdpcmBlockSamples>;

struct DecodeCase {
  const char* name;
  Block block;
  std::vector<std::int16_t> first; // the first samples of the output
  int result;
};

class AdpcmDecodeExample : public testing::TestWithParam<DecodeCase> {};

TEST_P(AdpcmDecodeExample, DecodesFromZeroState) {
  const DecodeCase& c = GetParam();
  AdpcmDecoderState state{};
  Samples out;
  out.fill(0x5555);
  ASSERT_EQ(adpcm_decode_block(c.block.data(), &state, out.data(), 1), c.result);
  for (std::size_t k = 0; k < c.first.size(); ++k)
    EXPECT_EQ(out[k], c.first[k]) << "sample " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, AdpcmDecodeExample,
    testing::Values(
        // -8 reconstructs to -8.0 and -1 to -1.0; rounding truncates toward zero.
        DecodeCase{"CodesRoundTowardZero", {0x0C, 0x00, 0x71, 0xF8}, {1, 7, -7, 0, 0}, 28},
        // Filter 1 keeps the unrounded 1.9375 in its history.
        DecodeCase{"HistoryStaysUnrounded", {0x1C, 0x00, 0x11}, {1, 2, 2, 2}, 28},
        DecodeCase{"FlagFiveDecodes", {0x0C, 0x05, 0x01}, {1, 0}, 28},
        DecodeCase{"FlagSixDecodes", {0x0C, 0x06, 0x10}, {0, 1}, 28},
        DecodeCase{"FlagSevenStops", {0x0C, 0x07, 0x11}, {0x5555}, 0},
        DecodeCase{"ShiftZeroGivesFullScale", {0x00, 0x00, 0x87}, {28672, -32767}, 28},
        // Filter numbers above 4 predict nothing.
        DecodeCase{"UnknownFilterPredictsNothing", {0x9C, 0x00, 0x11}, {1, 1, 0}, 28}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdpcmDecode, TerminatorBlockYieldsNothingAndKeepsState) {
  AdpcmDecoderState state{3.5, -2.25};
  Samples out{};
  EXPECT_EQ(adpcm_decode_block(adpcm_terminator_block, &state, out.data(), 1), 0);
  EXPECT_EQ(state.h1, 3.5);
  EXPECT_EQ(state.h2, -2.25);
  const Block expected = {0x00, 0x07, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                          0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
  EXPECT_EQ(std::memcmp(adpcm_terminator_block, expected.data(), kAdpcmBlockBytes), 0);
}

TEST(AdpcmDecode, OutputIsLowSixteenBitsWithoutSaturation) {
  // Filter 4 over a run of maximal codes overshoots 32767 and wraps.
  AdpcmDecoderState state{};
  Block block{0x40, 0x00};
  std::memset(block.data() + 2, 0x77, 14);
  Samples out{};
  adpcm_decode_block(block.data(), &state, out.data(), 1);
  double h1 = 0, h2 = 0;
  for (std::size_t k = 0; k < kAdpcmBlockSamples; ++k) {
    double v = (h2 * -0.9375 + h1 * 1.90625) + 28672;
    EXPECT_EQ(out[k], static_cast<std::int16_t>(static_cast<std::int64_t>(v + 0.5))) << k;
    h2 = h1;
    h1 = v;
  }
  EXPECT_GT(h1, 32767.0);
}

TEST(AdpcmDecode, StereoChunkCountsBlocksUpToEachTerminator) {
  constexpr std::size_t interleave = 0x80; // 8 blocks per channel
  std::vector<std::uint8_t> chunk(2 * interleave, 0);
  for (std::size_t j = 0; j < 16; ++j)
    chunk[16 * j] = 0x0C;
  std::memcpy(&chunk[16 * 3], adpcm_terminator_block, 16);
  std::memcpy(&chunk[interleave + 16 * 3], adpcm_terminator_block, 16);
  chunk[16 * 5 + 2] = 0x01; // left block 5, after the terminator: decoded, not counted
  AdpcmDecoderStates states{};
  std::vector<std::int16_t> out(2 * 8 * 28, -1);
  EXPECT_EQ(adpcm_decode_chunk(chunk.data(), chunk.size(), 2, interleave, &states, out.data()),
            336u);
  EXPECT_EQ(out[2 * (5 * 28)], 1);
  EXPECT_EQ(out[2 * (5 * 28) + 1], 0);
  EXPECT_EQ(out[2 * (3 * 28)], -1); // the terminator wrote nothing
}

TEST(AdpcmDecode, MonoChunkIsOneBlock) {
  AdpcmDecoderStates states{};
  std::vector<std::int16_t> out(28);
  Block block{0x0C, 0x00, 0x07};
  EXPECT_EQ(adpcm_decode_chunk(block.data(), 16, 1, 0, &states, out.data()), 56u);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(states.mono.h1, 0.0);
  EXPECT_EQ(adpcm_decode_chunk(adpcm_terminator_block, 16, 1, 0, &states, out.data()), 0u);
}

struct EncodeCase {
  const char* name;
  Samples samples;
  AdpcmEncoderState state;
  std::uint8_t flag;
  std::vector<std::uint8_t> expected; // the leading bytes of the block, worked by hand
};

Samples filled(std::int16_t value) {
  Samples s;
  s.fill(value);
  return s;
}

Samples ramp(int start, int step) {
  Samples s;
  for (std::size_t k = 0; k < s.size(); ++k)
    s[k] = static_cast<std::int16_t>(start + step * static_cast<int>(k));
  return s;
}

class AdpcmEncodeExample : public testing::TestWithParam<EncodeCase> {};

TEST_P(AdpcmEncodeExample, EncodesOneBlock) {
  const EncodeCase& c = GetParam();
  AdpcmEncoderState state = c.state;
  Block out{};
  adpcm_encode_block(c.samples.data(), 1, &state, c.flag, out.data());
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + c.expected.size()), c.expected);
}

// Expected blocks worked by hand from the filter choice, shift and quantizer.
INSTANTIATE_TEST_SUITE_P(
    Examples, AdpcmEncodeExample,
    testing::Values(EncodeCase{"SilenceGetsShiftTwelve", filled(0), {}, 0x02, {0x0C, 0x02}},
                    // Constant 7: filter 0 peaks at 7, shift 11, codes round 7 * 2048 up to 4096.
                    EncodeCase{"PeakSevenGetsShiftEleven",
                               filled(7),
                               {},
                               0x00,
                               {0x0B, 0x00, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44,
                                0x44, 0x44, 0x44, 0x44, 0x44}},
                    // Full-scale input is clipped to 30719; with that history filter 2
                    // leaves the smallest peak (479.98), shift 5; the first codes are 4, 3, 4
                    // as the error feedback swings.
                    EncodeCase{"ClippedConstantPicksFilterTwo",
                               filled(32767),
                               {30719, 30719, 0, 0},
                               0x01,
                               {0x25, 0x01, 0x34}},
                    // -32768 clips to -30720; every filter peaks there on the first sample,
                    // so filter 0 stays (ties keep the lower number). A peak of 30720 rounds
                    // up to 32768, past 0x4000, so the shift is 0 (not 1, which would halve
                    // the block): -30720 + 2048 rounds down to -28672, code 9 (-7), each time.
                    EncodeCase{"NegativeFullScaleKeepsShiftZero",
                               filled(-32768),
                               {},
                               0x00,
                               {0x00, 0x00, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                                0x99, 0x99, 0x99, 0x99, 0x99}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdpcmEncode, FullScaleNegativeSampleAfterSilenceDecodesNearFullScale) {
  // After a silent block, one sample of -32768: every filter's peak is 30720
  // (the clipped sample), so filter 0 with shift 0 codes it as -7 x 4096.
  Samples silence = filled(0);
  Samples spike = filled(0);
  spike[27] = -32768;
  AdpcmEncoderState enc{};
  AdpcmDecoderState dec{};
  Block block{};
  Samples out{};
  adpcm_encode_block(silence.data(), 1, &enc, 0, block.data());
  adpcm_decode_block(block.data(), &dec, out.data(), 1);
  adpcm_encode_block(spike.data(), 1, &enc, 0, block.data());
  EXPECT_EQ(block[0], 0x00); // filter 0, shift 0
  EXPECT_EQ(block[15] >> 4, 0x9);
  adpcm_decode_block(block.data(), &dec, out.data(), 1);
  EXPECT_EQ(out[27], -28671); // -28672 + 0.5, truncated toward zero
}

TEST(AdpcmEncode, StateCarriesClippedLastTwoSamples) {
  AdpcmEncoderState state{};
  Samples s = ramp(0, 1);
  s[26] = -32768;
  s[27] = 32767;
  Block out{};
  adpcm_encode_block(s.data(), 1, &state, 0, out.data());
  EXPECT_EQ(state.a1, 30719.0);
  EXPECT_EQ(state.a2, -30720.0);
}

TEST(AdpcmEncode, StrideSelectsOneChannel) {
  std::vector<std::int16_t> interleaved(56);
  Samples left = ramp(-3000, 211);
  for (std::size_t k = 0; k < 28; ++k) {
    interleaved[2 * k] = left[k];
    interleaved[2 * k + 1] = static_cast<std::int16_t>(9999 - k);
  }
  AdpcmEncoderState a{}, b{};
  Block strided{}, plain{};
  adpcm_encode_block(interleaved.data(), 2, &a, 0, strided.data());
  adpcm_encode_block(left.data(), 1, &b, 0, plain.data());
  EXPECT_EQ(strided, plain);
}

// The block encoder written out step by step in plain arithmetic, without
// the shortcuts of the codec (scaled quantization, residuals before peaks).
void literal_encode_block(const std::int16_t* x, AdpcmEncoderState* st, std::uint8_t flag,
                          std::uint8_t* out) {
  static const double f[5][2] = {
      {0, 0}, {-0.9375, 0}, {-1.796875, 0.8125}, {-1.53125, 0.859375}, {-1.90625, 0.9375}};
  auto clip = [](std::int16_t v) { return v > 30719 ? 30719.0 : v < -30720 ? -30720.0 : v; };
  double d[28][5];
  double best = 1e10;
  int chosen = 0;
  for (int j = 0; j < 5; ++j) {
    double s1 = st->a1, s2 = st->a2, peak = 0;
    for (int k = 0; k < 28; ++k) {
      double s0 = clip(x[k]);
      d[k][j] = s0 + s1 * f[j][0] + s2 * f[j][1];
      if (std::fabs(d[k][j]) > peak)
        peak = std::fabs(d[k][j]);
      s2 = s1;
      s1 = s0;
    }
    if (peak < best) {
      best = peak;
      chosen = j;
    }
    if (best <= 7) {
      chosen = 0;
      break;
    }
  }
  st->a1 = clip(x[27]);
  st->a2 = clip(x[26]);
  int m = static_cast<int>(best), mask = 0x4000, shift = 0;
  while (shift < 12 && m + mask / 8 < mask) {
    ++shift;
    mask /= 2;
  }
  out[0] = static_cast<std::uint8_t>(chosen * 16 + shift);
  out[1] = flag;
  std::memset(out + 2, 0, 14);
  for (int k = 0; k < 28; ++k) {
    double s0 = d[k][chosen] + st->e1 * f[chosen][0] + st->e2 * f[chosen][1];
    auto t = static_cast<std::int32_t>(s0 * (1 << shift));
    std::int32_t q = (t + 0x800) & ~0xFFF;
    q = q > 32767 ? 32767 : q < -32768 ? -32768 : q;
    out[2 + k / 2] |= static_cast<std::uint8_t>(((q >> 12) & 0xF) << (k % 2 ? 4 : 0));
    st->e2 = st->e1;
    st->e1 = (q >> shift) - s0;
  }
}

TEST(AdpcmEncode, MatchesTheLiteralAlgorithmOnVariedBlocks) {
  // Silence, small and full-scale noise, ramps, constants and clipping
  // extremes, carrying the state from block to block.
  std::vector<std::int16_t> samples;
  std::uint32_t seed = 99;
  for (int b = 0; b < 4000; ++b) {
    const int amplitude[] = {0, 3, 7, 8, 100, 3000, 20000, 32767};
    const int a = amplitude[b % 8];
    for (int k = 0; k < 28; ++k) {
      seed = seed * 1664525u + 1013904223u;
      int v = a == 0 ? 0 : static_cast<int>(seed >> 8) % (2 * a + 1) - a;
      if (b % 11 == 0)
        v = (b % 22 == 0) ? 32767 : -32768;
      if (b % 13 == 0)
        v = -20000 + 1500 * k;
      samples.push_back(static_cast<std::int16_t>(v));
    }
  }
  AdpcmEncoderState ours{}, literal{};
  for (std::size_t at = 0; at < samples.size(); at += 28) {
    Block a{}, b{};
    adpcm_encode_block(&samples[at], 1, &ours, 0, a.data());
    literal_encode_block(&samples[at], &literal, 0, b.data());
    ASSERT_EQ(a, b) << "block " << at / 28;
    ASSERT_EQ(ours.e1, literal.e1);
    ASSERT_EQ(ours.e2, literal.e2);
  }
}

// Deterministic test signals.
std::vector<std::int16_t> sweep(std::size_t n) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / 48000.0;
    s[i] = static_cast<std::int16_t>(20000.0 * std::sin(2 * M_PI * (50.0 * t + 4000.0 * t * t)));
  }
  return s;
}

std::vector<std::int16_t> noise(std::size_t n) {
  std::vector<std::int16_t> s(n);
  std::uint32_t x = 12345;
  for (auto& v : s) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<std::int16_t>(static_cast<int>(x >> 16) - 32768) / 2;
  }
  return s;
}

std::vector<std::int16_t> mix(std::size_t n) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / 44100.0;
    double env = std::fabs(std::sin(2 * M_PI * 2.0 * t));
    double v = 9000 * std::sin(2 * M_PI * 110 * t) + 6000 * env * std::sin(2 * M_PI * 880 * t) +
               3000 * std::sin(2 * M_PI * 3300 * t + std::sin(2 * M_PI * 5 * t));
    s[i] = static_cast<std::int16_t>(v);
  }
  return s;
}

std::vector<std::int16_t> round_trip(const std::vector<std::int16_t>& in) {
  AdpcmEncoderState enc{};
  AdpcmDecoderState dec{};
  std::vector<std::int16_t> out(in.size());
  for (std::size_t i = 0; i + 28 <= in.size(); i += 28) {
    Block block{};
    adpcm_encode_block(&in[i], 1, &enc, 0, block.data());
    adpcm_decode_block(block.data(), &dec, &out[i], 1);
  }
  return out;
}

struct SignalCase {
  const char* name;
  std::vector<std::int16_t> (*make)(std::size_t);
  double floor_db;
};

class AdpcmRoundTrip : public testing::TestWithParam<SignalCase> {};

TEST_P(AdpcmRoundTrip, KeepsSignalToNoiseFloor) {
  const SignalCase& c = GetParam();
  std::vector<std::int16_t> in = c.make(28 * 2000);
  EXPECT_GT(snr_db(in, round_trip(in)), c.floor_db);
}

INSTANTIATE_TEST_SUITE_P(Signals, AdpcmRoundTrip,
                         testing::Values(SignalCase{"Sweep", sweep, 27.0},
                                         SignalCase{"Noise", noise, 16.5},
                                         SignalCase{"Mix", mix, 42.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdpcmPack, MonoShortGroupIsZeroFilledAndFlaggedEnd) {
  // 30 samples with extended flagging: start block, end block, terminator.
  std::vector<std::int16_t> pcm = sweep(30);
  std::vector<std::uint8_t> bytes(60);
  std::memcpy(bytes.data(), pcm.data(), 60);
  AdpcmEncoderState state{}, reference{};
  int pending = 1;
  Block first{}, second{}, third{};
  EXPECT_EQ(adpcm_pack_mono(bytes.data(), 56, &state, first.data(), 1, &pending), 0);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(adpcm_pack_mono(bytes.data() + 56, 4, &state, second.data(), 1, &pending), 0);
  EXPECT_EQ(adpcm_pack_mono(bytes.data(), 0, &state, third.data(), 1, &pending), 1);
  EXPECT_EQ(first[1], 0x04);
  EXPECT_EQ(second[1], 0x01);
  EXPECT_EQ(std::memcmp(third.data(), adpcm_terminator_block, 16), 0);

  Samples tail{};
  tail[0] = pcm[28];
  tail[1] = pcm[29];
  Block expected{};
  adpcm_encode_block(pcm.data(), 1, &reference, 0x04, expected.data());
  EXPECT_EQ(first, expected);
  adpcm_encode_block(tail.data(), 1, &reference, 0x01, expected.data());
  EXPECT_EQ(second, expected);
}

TEST(AdpcmPack, MonoWithoutExtendedFlaggingKeepsPlainFlags) {
  std::vector<std::uint8_t> bytes(56, 0x10);
  AdpcmEncoderState state{};
  int pending = 1;
  Block out{};
  adpcm_pack_mono(bytes.data(), 56, &state, out.data(), 0, &pending);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(pending, 1);
}

TEST(AdpcmPack, StereoChunkFlagsAndSplitsChannels) {
  constexpr std::size_t interleave = 0x20;
  std::vector<std::int16_t> pcm = mix(70); // 35 frames = 140 bytes
  std::vector<std::uint8_t> staged(2 * 112, 0);
  std::memcpy(staged.data(), pcm.data(), 140);
  AdpcmEncoderStates states{};
  int pending = 1;
  std::vector<std::uint8_t> out(2 * interleave, 0xEE);
  EXPECT_EQ(adpcm_pack_stereo(staged.data(), 140, interleave, &states, out.data(), 1, &pending), 0);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(out[1], 0x06);
  EXPECT_EQ(out[interleave + 1], 0x06);
  EXPECT_EQ(out[16 + 1], 0x01);
  EXPECT_EQ(out[interleave + 16 + 1], 0x01);

  // The left blocks are the even samples, the right blocks the odd ones.
  std::vector<std::int16_t> left(56, 0), right(56, 0);
  for (std::size_t f = 0; f < 35; ++f) {
    left[f] = pcm[2 * f];
    right[f] = pcm[2 * f + 1];
  }
  AdpcmEncoderState l{}, r{};
  Block expected{};
  adpcm_encode_block(left.data(), 1, &l, 0x06, expected.data());
  EXPECT_EQ(std::memcmp(out.data(), expected.data(), 16), 0);
  adpcm_encode_block(left.data() + 28, 1, &l, 0x01, expected.data());
  EXPECT_EQ(std::memcmp(out.data() + 16, expected.data(), 16), 0);
  adpcm_encode_block(right.data(), 1, &r, 0x06, expected.data());
  EXPECT_EQ(std::memcmp(out.data() + interleave, expected.data(), 16), 0);
  adpcm_encode_block(right.data() + 28, 1, &r, 0x01, expected.data());
  EXPECT_EQ(std::memcmp(out.data() + interleave + 16, expected.data(), 16), 0);
}

TEST(AdpcmPack, StereoEndGivesOneTerminatorPairThenZeros) {
  constexpr std::size_t interleave = 0x40; // 4 pairs
  std::vector<std::uint8_t> staged(4 * 112, 0x11);
  AdpcmEncoderStates states{};
  int pending = 0;
  std::vector<std::uint8_t> out(2 * interleave, 0xEE);
  EXPECT_EQ(adpcm_pack_stereo(staged.data(), 112, interleave, &states, out.data(), 0, &pending), 1);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(std::memcmp(&out[16], adpcm_terminator_block, 16), 0);
  EXPECT_EQ(std::memcmp(&out[interleave + 16], adpcm_terminator_block, 16), 0);
  for (std::size_t i = 32; i < interleave; ++i) {
    EXPECT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[interleave + i], 0) << i;
  }
  EXPECT_EQ(adpcm_pack_stereo(staged.data(), 112, 8, &states, out.data(), 0, &pending), 0);
}

// --- reference vectors -----------------------------------------------------------
//
// Streams worked out from the block format alone, not from this codec: every
// filter coefficient is a multiple of 1/64 and every shift a power of two, so
// the values below are the exact results of the format's arithmetic (worked
// with fractions), which double precision reproduces. A wrong coefficient,
// rounding, shift rule, quantizer or flag fails here even when the encoder
// and the decoder share it.

// 234 mono samples: quiet, a jump and a ramp, the ramp bending, a slow
// cosine, the same cosine grown until it is clipped, a fast sine, and ten
// samples for a last short group.
const std::int16_t kMonoInput[234] = {
    0,      1,     2,      3,      2,      1,      0,      -1,     -2,     -3,     -2,     -1,
    0,      1,     3,      2,      0,      -2,     -3,     -1,     1,      2,      3,      1,
    -1,     -2,    0,      2,      8000,   8300,   8600,   8900,   9200,   9500,   9800,   10100,
    10400,  10700, 11000,  11300,  11600,  11900,  12200,  12500,  12800,  13100,  13400,  13700,
    14000,  14300, 14600,  14900,  15200,  15500,  15800,  16100,  16400,  16644,  16876,  17096,
    17304,  17500, 17684,  17856,  18016,  18164,  18300,  18424,  18536,  18636,  18724,  18800,
    18864,  18916, 18956,  18984,  19000,  19004,  18996,  18976,  18944,  18900,  18844,  18776,
    12000,  11813, 11256,  10348,  9116,   7600,   5846,   3910,   1851,   -265,   -2374,  -4408,
    -6304,  -8003, -9452,  -10606, -11429, -11894, -11988, -11708, -11061, -10069, -8762,  -7182,
    -5377,  -3404, -1325,  796,    2892,   4897,   6749,   8391,   9770,   10844,  11580,  11953,
    11953,  11580, 10844,  9770,   8391,   6749,   4897,   2892,   796,    -1325,  -3404,  -5377,
    -7182,  -8762, -10069, -11061, -11708, -11988, -11894, -11429, -32768, -32768, -30012, -23640,
    -16529, -8901, -995,   6941,   14661,  21923,  28500,  32767,  32767,  32767,  32767,  32767,
    32767,  32767, 32767,  32767,  28500,  21923,  14661,  6941,   -995,   -8901,  -16529, -23640,
    0,      3380,  5585,   5850,   4081,   894,    -2603,  -5196,  -5983,  -4691,  -1769,  1769,
    4691,   5983,  5196,   2603,   -894,   -4081,  -5850,  -5585,  -3380,  0,      3380,   5585,
    5850,   4081,  894,    -2603,  -5196,  -5983,  -4691,  -1769,  1769,   4691,   5983,   5196,
    2603,   -894,  -4081,  -5850,  -5585,  -3380,  0,      3380,   5585,   5850,   4081,   894,
    -2603,  -5196, -5983,  -4691,  -1769,  1769,   4691,   5983,   1000,   -1000,  500,    -500,
    250,    -250,  125,    -125,   60,     -60,
};

// The mono stream with extended flagging, block by block (the peak is the
// largest residual magnitude of the chosen filter):
//  0  flag 04 (first). Peak 3, at most 7: filter 0. m = 3 passes every mask
//     up to shift 12, where the codes are the samples themselves.
//  1  After the quiet block's last samples 0, 2 the jump to 8000 leaves
//     8000 - 1.90625 x 2 = 7996.1875 for filter 4, below 16100 (filter 0),
//     7998.125, 7996.40625 and 7996.9375: filter 4. Shift 1: 7996 + 2048
//     has no 16384 bit, 7996 + 1024 has the 8192 bit.
//  2  Filter 2, peak 307.8125, shift 6; three quantized values leave the
//     range: the first is held at -32768 (code 8), two at 32767 (code 7).
//  3  The cosine starts at 12000 after 18776: 12000 - 0.9375 x 18776 =
//     -5602.5 makes filter 1's peak the least; shift 2.
//  4  Filter 4, peak 132.4375, shift 7; one value is held at 32767.
//  5  Samples 32767 and -32768 predict as 30719 and -30720: filter 0 peaks
//     at 30720, filter 2 at 19847.390625; shift 0.
//  6  The fast sine's first group: filter 0, peak 5983, shift 2.
//  7  Filter 3, peak 475.3125, shift 5.
//  8  flag 01 (end): the ten samples and 18 zeros; filter 0, peak 1000,
//     shift 4.
//  9  The terminator.
const Block kMonoBlocks[10] = {
    {0x0C, 0x04, 0x10, 0x32, 0x12, 0xF0, 0xDE, 0xFE, 0x10, 0x23, 0xE0, 0xFD, 0x21, 0x13, 0xEF,
     0x20},
    {0x41, 0x00, 0xC4, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0xF1, 0x01, 0xF1, 0x01,
     0x10},
    {0x26, 0x00, 0xC8, 0x77, 0x27, 0x45, 0x46, 0x54, 0x55, 0x54, 0x54, 0x45, 0x45, 0x45, 0x45,
     0x44},
    {0x12, 0x00, 0x0B, 0x00, 0x0F, 0xFE, 0xEE, 0xEE, 0xEE, 0xEE, 0xFF, 0xFF, 0x00, 0x11, 0x21,
     0x22},
    {0x47, 0x00, 0x7F, 0x36, 0x42, 0x12, 0xF1, 0xF0, 0xDE, 0xDC, 0xCC, 0xCC, 0xCC, 0xCE, 0xFF,
     0x0F},
    {0x20, 0x00, 0x4B, 0x10, 0x01, 0x10, 0x00, 0xF1, 0xF0, 0x01, 0x00, 0xF1, 0xF0, 0xF0, 0xF0,
     0x00},
    {0x02, 0x00, 0x30, 0x65, 0x14, 0xBD, 0xBA, 0x2E, 0x65, 0x35, 0xCF, 0xBA, 0x0D, 0x53, 0x46,
     0xD1},
    {0x35, 0x00, 0xB3, 0x20, 0x34, 0x03, 0xCF, 0xDD, 0x1F, 0x43, 0x23, 0xEF, 0xDC, 0x1D, 0x32,
     0x24},
    {0x04, 0x01, 0xC4, 0xE2, 0xF1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00},
    {0x00, 0x07, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
     0x77},
};

// What the decoder makes of blocks 0 to 8 (the terminator adds nothing).
const std::int16_t kMonoDecoded[252] = {
    0,      1,     2,     3,      2,      1,      0,      0,      -1,     -2,     -1,     0,
    0,      1,     3,     2,      0,      -1,     -2,     0,      1,      2,      3,      1,
    0,      -1,    0,     2,      8196,   7429,   8527,   9289,   9713,   9808,   9590,   9085,
    10377,  11263, 11742, 11825,  11532,  10898,  12010,  12678,  12908,  12720,  14194,  13085,
    13684,  13818, 15559, 14658,  15403,  15620,  15336,  16638,  16923,  16635,  16589,  16741,
    17050,  17163, 17307, 17409,  17604,  17743,  17836,  17952,  18085,  18232,  18322,  18428,
    18483,  18559, 18650, 18689,  18749,  18761,  18797,  18788,  18808,  18786,  18731,  18649,
    12364,  11591, 10867, 10187,  8527,   7994,   5446,   4082,   1779,   -379,   -2404,  -4301,
    -6080,  -7748, -9312, -10778, -11128, -11457, -11765, -12053, -11300, -10594, -8907,  -7327,
    -5845,  -3431, -1169, 951,    2878,   4819,   6679,   8311,   9645,   10722,  11461,  11827,
    11833,  11437, 10708, 9658,   8308,   6687,   4830,   2842,   761,    -1340,  -3397,  -5347,
    -7136,  -8718, -9993, -11004, -11640, -11904, -11812, -11356, -31289, -30611, -29582, -24187,
    -15330, -7895, -1730, 7401,   14705,  20410,  28823,  31111,  32485,  28997,  29806,  29998,
    29685,  28967, 32027, 29916,  27735,  21432,  15977,  7199,   -45,    -10027, -17980, -24161,
    0,      3072,  5120,  6144,   4096,   1024,   -3071,  -5119,  -6143,  -5119,  -2047,  2048,
    5120,   6144,  5120,  3072,   -1023,  -4095,  -6143,  -5119,  -3071,  0,      3072,   5120,
    6144,   4096,  1024,  -3071,  -5199,  -5962,  -4660,  -1757,  1826,   4691,   5998,   5153,
    2608,   -946,  -4074, -5809,  -5522,  -3335,  23,     3413,   5591,   5884,   4077,   931,
    -2590,  -5150, -6044, -4701,  -1748,  1747,   4690,   5936,   1024,   -1023,  512,    -511,
    256,    -255,  0,     0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,     0,     0,      0,      0,      0,      0,      0,      0,      0,      0,
};

// Blocks made by hand, decoded one after the other from silence: filter 0
// at shift 0 (code 7 is 28672, code -8 is -32768, which rounds to -32767);
// filter 4 at shift 0 on that history, whose first value 0.96875 x 28672 +
// 28672 = 56448 comes out as its low 16 bits, -9088; filter 2 at shift 15
// (code 7 adds 0, codes -8 and -1 add -1), flag 05; a block with flag 07
// and other bytes than the terminator's, which yields nothing and leaves
// the history; filter 1 at shift 13, flag 06; filter 3 at shift 12.
const Block kHandBlocks[6] = {
    {0x00, 0x00, 0x87, 0xF1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x77},
    {0x40, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00},
    {0x2F, 0x05, 0x87, 0x1F, 0x88, 0x77, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00},
    {0x3C, 0x07, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55,
     0x66},
    {0x1D, 0x06, 0x78, 0x78, 0xD3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00},
    {0x3C, 0x00, 0x21, 0xC3, 0xA5, 0x87, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00},
};

const std::int16_t kHandDecoded[140] = {
    28672, -32767, 4096,   -4095,  0,      0,      0,      0,      0,     0,      0,     0,
    0,     0,      0,      0,      0,      0,      0,      0,      0,     0,      0,     0,
    0,     0,      28672,  28672,  -9088,  15188,  -30112, -14296, -3117, 3364,   5239,  2738,
    -3789, -13886, -27014, 22963,  5611,   -12880, -31861, 14828,  -3303, -20199, 30129, 16977,
    6165,  -2116,  -7765,  -10771, -11204, -9211,  -5008,  1138,   7137,  12923,  18445, 23668,
    28564, -32417, -28209, -24350, -20833, -17651, -14789, -12233, -9965, -7966,  -6218, -4701,
    -3394, -2279,  -1338,  -552,   94,     618,    1034,   1356,   1597,  1767,   1878,  1939,
    1814,  1703,   1593,   1496,   1404,   1314,   1232,   1155,   1083,  1015,   952,   892,
    836,   784,    735,    689,    646,    606,    568,    532,    499,   468,    439,   411,
    386,   361,    339,    318,    196,    29,     -119,   -213,   -218,  -156,   -45,   57,
    127,   145,    113,    49,     -22,    -76,    -97,    -83,    -43,   4,      44,    65,
    61,    37,     5,      -23,    -41,    -42,    -29,    -8,
};

// A stereo stream of 76 frames in chunks of interleave 0x20 (two blocks a
// channel): a sine on the left, quiet then a ramp on the right.
const std::int16_t kLeftInput[76] = {
    0,     1409,  2773,  4051,  5202,  6191,  6986,  7564,  7904,  7998,  7842,  7441,  6807,
    5961,  4928,  3742,  2438,  1059,  -354,  -1756, -3102, -4352, -5466, -6409, -7152, -7671,
    -7951, -7982, -7764, -7304, -6615, -5719, -4645, -3425, -2099, -707,  707,   2099,  3425,
    4645,  5719,  6615,  7304,  7764,  7982,  7951,  7671,  7152,  6409,  5466,  4352,  3102,
    1756,  354,   -1059, -2438, -3742, -4928, -5961, -6807, -7441, -7842, -7998, -7904, -7564,
    -6986, -6191, -5202, -4051, -2773, -1409, 0,     1409,  2773,  4051,  5202,
};

const std::int16_t kRightInput[76] = {
    -5,    -4,    -3,    -2,    -1,    0,     1,     2,     3,     4,     5,     -5,    -4,
    -3,    -2,    -1,    0,     1,     2,     3,     4,     5,     -5,    -4,    -3,    -2,
    -1,    0,     -3000, -2850, -2700, -2550, -2400, -2250, -2100, -1950, -1800, -1650, -1500,
    -1350, -1200, -1050, -900,  -750,  -600,  -450,  -300,  -150,  0,     150,   300,   450,
    600,   750,   900,   1050,  1200,  1350,  1500,  1650,  1800,  1950,  2100,  2250,  2400,
    2550,  2700,  2850,  3000,  3150,  3300,  3450,  3600,  3750,  3900,  4050,
};

// The two chunks with extended flagging: pair 0 flag 06 (stereo, first),
// pair 1 flag 02; then 20 frames and 8 zero frames flagged 01 (end) and the
// terminator pair. Left filters 2, 4, 3; right filters 0, 0, 3.
const Block kStereoChunks[8] = {
    {0x24, 0x06, 0x60, 0x10, 0x11, 0x00, 0x00, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xF0,
     0x01},
    {0x48, 0x02, 0x2D, 0x23, 0x53, 0x45, 0x66, 0x55, 0x55, 0x42, 0x11, 0xF0, 0xDE, 0xCC, 0xBB,
     0xBA},
    {0x0C, 0x06, 0xCB, 0xED, 0x0F, 0x21, 0x43, 0xB5, 0xDC, 0xFE, 0x10, 0x32, 0x54, 0xCB, 0xED,
     0x0F},
    {0x03, 0x02, 0xAA, 0xBB, 0xCB, 0xCC, 0xDC, 0xDD, 0xEE, 0xFE, 0xFF, 0x0F, 0x00, 0x11, 0x11,
     0x22},
    {0x32, 0x01, 0xFF, 0xEE, 0xEE, 0xED, 0xDE, 0xEF, 0x0E, 0x0F, 0x10, 0x11, 0x4C, 0xF1, 0x10,
     0x0F},
    {0x00, 0x07, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
     0x77},
    {0x33, 0x01, 0x11, 0x11, 0x11, 0x12, 0x12, 0x22, 0x12, 0x23, 0x32, 0x22, 0x7B, 0x00, 0x00,
     0x00},
    {0x00, 0x07, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
     0x77},
};

// The decoded frames, left and right in turn: 56 of the first chunk, then
// the 28 of the second chunk's first pair.
const std::int16_t kStereoDecoded[168] = {
    0,     -4,    1536,  -3,    2760,  -2,    3967,  -1,    5142,  0,     6273,  0,     7093,
    1,     7649,  2,     7981,  3,     8126,  4,     7861,  5,     7523,  -4,    6874,  -3,
    5984,  -2,    4911,  -1,    3707,  0,     2414,  0,     1071,  1,     -293,  2,     -1653,
    3,     -2988, 4,     -4283, 5,     -5523, -4,    -6445, -3,    -7093, -2,    -7765, -1,
    -7933, 0,     -7946, 0,     -7758, -3071, -7307, -3071, -6608, -2559, -5714, -2559, -4649,
    -2559, -3426, -2047, -2092, -2047, -712,  -2047, 700,   -2047, 2098,  -1535, 3423,  -1535,
    4638,  -1535, 5712,  -1023, 6621,  -1023, 7298,  -1023, 7769,  -511,  7983,  -511,  7951,
    -511,  7672,  -511,  7155,  0,     6414,  0,     5472,  0,     4353,  512,   3104,  512,
    1757,  512,   358,   512,   -1059, 1024,  -2436, 1024,  -3843, 1200,  -4815, 1470,  -6118,
    1731,  -7278, 1900,  -7935, 1933,  -7943, 1840,  -8415, 2180,  -8108, 2269,  -7231, 2625,
    -7176, 2581,  -5798, 2721,  -4759, 2972,  -4352, 3237,  -2574, 2914,  -1225, 3217,  335,
    3445,  1567,  3535,  3136,  3988,  4479,  4093,  5187,  3864,  -1,    -159,  -364,  18,
    467,   165,   5,     237,   -393,  221,   416,   135,   -47,   17,    -430,  -89,
};

// The samples as little-endian PCM bytes.
std::vector<std::uint8_t> pcm_of(const std::int16_t* samples, std::size_t count) {
  std::vector<std::uint8_t> bytes(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(samples[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF);
  }
  return bytes;
}

TEST(AdpcmReference, MonoStreamEncodesToItsBlocks) {
  const std::vector<std::uint8_t> pcm = pcm_of(kMonoInput, std::size(kMonoInput));
  AdpcmEncoderState state{};
  int pending = 1;
  for (std::size_t b = 0; b < std::size(kMonoBlocks); ++b) {
    const std::size_t at = std::min(pcm.size(), b * kAdpcmBlockPcmBytes);
    const std::size_t staged = std::min(pcm.size() - at, kAdpcmBlockPcmBytes);
    Block out{};
    EXPECT_EQ(adpcm_pack_mono(pcm.data() + at, staged, &state, out.data(), 1, &pending),
              staged == 0 ? 1 : 0);
    EXPECT_EQ(out, kMonoBlocks[b]) << "block " << b;
  }
}

TEST(AdpcmReference, MonoBlocksDecodeToTheirSamples) {
  AdpcmDecoderStates states{};
  std::vector<std::int16_t> decoded;
  for (const Block& block : kMonoBlocks) {
    Samples out{};
    const std::size_t bytes =
        adpcm_decode_chunk(block.data(), block.size(), 1, 0, &states, out.data());
    decoded.insert(decoded.end(), out.begin(), out.begin() + bytes / 2);
  }
  EXPECT_EQ(decoded, std::vector<std::int16_t>(std::begin(kMonoDecoded), std::end(kMonoDecoded)));
}

TEST(AdpcmReference, HandMadeBlocksDecodeToTheirSamples) {
  AdpcmDecoderState state{};
  std::vector<std::int16_t> decoded;
  for (const Block& block : kHandBlocks) {
    Samples out;
    out.fill(0x5555);
    const AdpcmDecoderState before = state;
    const int count = adpcm_decode_block(block.data(), &state, out.data(), 1);
    if (block[1] == ADPCM_FLAG_TERMINATOR) {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(out[0], 0x5555);
      EXPECT_EQ(state.h1, before.h1);
      EXPECT_EQ(state.h2, before.h2);
    }
    decoded.insert(decoded.end(), out.begin(), out.begin() + count);
  }
  EXPECT_EQ(decoded, std::vector<std::int16_t>(std::begin(kHandDecoded), std::end(kHandDecoded)));
}

TEST(AdpcmReference, StereoStreamEncodesAndDecodes) {
  constexpr std::size_t interleave = 0x20;
  std::vector<std::int16_t> frames;
  for (std::size_t f = 0; f < std::size(kLeftInput); ++f)
    frames.insert(frames.end(), {kLeftInput[f], kRightInput[f]});
  const std::vector<std::uint8_t> pcm = pcm_of(frames.data(), frames.size());
  const std::size_t chunk_frames = 2 * kAdpcmBlockSamples;
  AdpcmEncoderStates encoder{};
  AdpcmDecoderStates decoder{};
  int pending = 1;
  std::vector<std::int16_t> decoded;
  for (std::size_t c = 0; c < 2; ++c) {
    const std::size_t at = 4 * chunk_frames * c;
    std::vector<std::uint8_t> chunk(2 * interleave, 0xEE);
    EXPECT_EQ(adpcm_pack_stereo(pcm.data() + at, std::min(pcm.size() - at, 4 * chunk_frames),
                                interleave, &encoder, chunk.data(), 1, &pending),
              c == 1 ? 1 : 0);
    std::vector<std::uint8_t> expected(2 * interleave);
    for (std::size_t b = 0; b < 4; ++b)
      std::copy(kStereoChunks[4 * c + b].begin(), kStereoChunks[4 * c + b].end(),
                expected.begin() + static_cast<std::ptrdiff_t>(16 * b));
    EXPECT_EQ(chunk, expected) << "chunk " << c;
    std::vector<std::int16_t> out(2 * chunk_frames);
    const std::size_t bytes =
        adpcm_decode_chunk(expected.data(), expected.size(), 2, interleave, &decoder, out.data());
    decoded.insert(decoded.end(), out.begin(), out.begin() + bytes / 2);
  }
  EXPECT_EQ(decoded,
            std::vector<std::int16_t>(std::begin(kStereoDecoded), std::end(kStereoDecoded)));
}

// Three frames, the whole of a stereo stream: its only pair is first and
// last (flag 05), then the terminator pair. Left 100, 200, -300: filter 0
// (with a silent history every filter starts at 100, and the others do
// worse), peak 300, shift 6; the codes round 100 x 64 = 6400 to 8192 (2),
// 12800 to 12288 (3) and -19200 to -20480 (-5). Right -100, -50, 25:
// filter 0, peak 100, shift 8.
TEST(AdpcmReference, StereoStreamShorterThanABlockStartsAndEnds) {
  const std::int16_t frames[] = {100, -100, 200, -50, -300, 25};
  const std::vector<std::uint8_t> pcm = pcm_of(frames, std::size(frames));
  AdpcmEncoderStates states{};
  int pending = 1;
  std::vector<std::uint8_t> chunk(0x40);
  EXPECT_EQ(adpcm_pack_stereo(pcm.data(), pcm.size(), 0x20, &states, chunk.data(), 1, &pending), 1);
  const Block left = {0x06, 0x05, 0x32, 0x0B};
  const Block right = {0x08, 0x05, 0xDA, 0x02};
  EXPECT_EQ(std::memcmp(chunk.data(), left.data(), 16), 0);
  EXPECT_EQ(std::memcmp(chunk.data() + 16, adpcm_terminator_block, 16), 0);
  EXPECT_EQ(std::memcmp(chunk.data() + 0x20, right.data(), 16), 0);
  EXPECT_EQ(std::memcmp(chunk.data() + 0x30, adpcm_terminator_block, 16), 0);
}

} // namespace
