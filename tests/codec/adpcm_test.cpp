// The ADPCM block codec: the worked examples as a table, the packers, and
// round trips on synthetic signals with a signal-to-noise floor.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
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
                    // so filter 0 stays (ties keep the lower number), shift 1, and each
                    // quantized value falls below -32768 and saturates to code 8.
                    EncodeCase{"NegativeFullScaleSaturatesToCodeEight",
                               filled(-32768),
                               {},
                               0x00,
                               {0x01, 0x00, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88,
                                0x88, 0x88, 0x88, 0x88, 0x88}}),
    [](const auto& info) { return std::string(info.param.name); });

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
  while (shift < 12 && (mask & (m + mask / 8)) == 0) {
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

} // namespace
