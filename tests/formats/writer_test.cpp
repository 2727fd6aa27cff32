// The output writers byte for byte: WAV with its LIST chunk, LOM (its size
// field and name), WUK with PCM units and ADPCM chunks, the ADPCM flags and
// terminators, outputs without any sample, the last write that brings no
// bytes, RAW files read back with their guessed layout, and WUK files that
// kelmux takes for ADS files.
#include <ctime>

#include "player/formats/output_writer.h"
#include "tests/formats/formats_support.h"

namespace {

using F = FormatKind;

std::string wav_in(const ScratchDir& dir, const Pcm& pcm, std::uint32_t rate, std::uint16_t ch) {
  write_bytes(dir.file("in.wav"), wav_file(pcm, rate, ch));
  return dir.file("in.wav");
}

// Converts a tone of frames frames from a WAV file into out; returns the tone.
Pcm convert_tone(const ScratchDir& dir, std::size_t frames, std::uint16_t channels,
                 std::uint32_t rate, const std::string& out, FormatKind format,
                 std::uint32_t interleave = 0, std::uint32_t extended = 1) {
  const Pcm pcm = tone(frames, channels, rate);
  AudioSession session;
  session.settings.extended_flags = extended;
  EXPECT_TRUE(detect(session, wav_in(dir, pcm, rate, channels)));
  EXPECT_TRUE(convert(session, dir.file(out), format, 0, 0, interleave));
  return pcm;
}

Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
               b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

Bytes terminator() { return Bytes(adpcm_terminator_block, adpcm_terminator_block + 16); }

// Blocks of one channel as the writer must lay them out: groups of 28
// samples, the last filled with zeros, each with its flag, state carried.
Bytes expected_blocks(const Pcm& samples, const std::vector<std::uint8_t>& flags) {
  Bytes out;
  AdpcmEncoderState state{};
  for (std::size_t b = 0; b < flags.size(); ++b) {
    std::int16_t group[28] = {};
    for (std::size_t k = 0; k < 28 && 28 * b + k < samples.size(); ++k)
      group[k] = samples[28 * b + k];
    std::uint8_t block[16];
    adpcm_encode_block(group, 1, &state, flags[b], block);
    out.insert(out.end(), block, block + 16);
  }
  return out;
}

Bytes lom_header(std::uint32_t version, std::uint32_t size, std::uint32_t rate,
                 const std::string& name) {
  Bytes h(64, 0);
  set_tag(h, 0, "LOMp");
  set_be32(h, 4, version);
  set_be32(h, 12, size);
  set_be32(h, 16, rate);
  std::copy(name.begin(), name.end(), h.begin() + 32);
  return h;
}

struct LomCase {
  std::string name;
  std::size_t samples;
  std::uint32_t extended;
  std::vector<std::uint8_t> flags; // of the data blocks
};

void PrintTo(const LomCase& c, std::ostream* os) { *os << c.name; }

class LomWriter : public testing::TestWithParam<LomCase> {};

TEST_P(LomWriter, WritesBlocksTerminatorAndASizeThatReadsBackWhole) {
  const LomCase& c = GetParam();
  ScratchDir dir;
  const Pcm pcm =
      convert_tone(dir, c.samples, 1, 22050, "voice.take1.lom", F::LomAdpcm, 0, c.extended);
  const Bytes blocks = expected_blocks(pcm, c.flags);
  // The size field counts the blocks, the terminator and 16 more.
  const Bytes expected = concat(
      {lom_header(3, static_cast<std::uint32_t>(blocks.size() + 16 + 16), 22050, "voice.take1"),
       blocks, terminator()});
  EXPECT_EQ(read_bytes(dir.file("voice.take1.lom")), expected);
  AudioSession back;
  ASSERT_TRUE(detect(back, dir.file("voice.take1.lom")));
  EXPECT_EQ(back.input.data_length, blocks.size() + 16);
  EXPECT_TRUE(pcm_of(read_stream(back).bytes) == decode_blocks(blocks));
}

INSTANTIATE_TEST_SUITE_P(Blocks, LomWriter,
                         testing::Values(LomCase{"ThirtySamples", 30, 1, {0x04, 0x01}},
                                         LomCase{"ThirtySamplesPlainFlags", 30, 0, {0x00, 0x01}},
                                         LomCase{"FiftySixSamples", 56, 1, {0x04, 0x00}},
                                         LomCase{"OneSample", 1, 1, {0x05}}),
                         [](const auto& info) { return info.param.name; });

TEST(LomWriter, FullScaleNegativeSampleAfterSilenceStaysNearFullScale) {
  // A block of silence, then one ending in -32768: its peak of 30720 keeps
  // shift 0, so it decodes near full scale, not at half.
  Pcm pcm(56, 0);
  pcm[55] = -32768;
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, wav_in(dir, pcm, 22050, 1)));
  ASSERT_TRUE(convert(session, dir.file("spike.lom"), F::LomAdpcm));
  ASSERT_TRUE(detect(session, dir.file("spike.lom")));
  const Pcm got = pcm_of(read_stream(session).bytes);
  ASSERT_EQ(got.size(), 56u);
  EXPECT_EQ(got[55], -28671); // -7 x 4096, less the rounding toward zero
}

TEST(LomWriter, NameIsTheTitleWithoutItsExtensionAtMostSixteen) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"voice.take1.lom", "voice.take1"},
      {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
      {"sixteen_letters_.lom", "sixteen_letters_"},
      {"plain", "plain"},
      // Sixteen bytes would end inside the ninth "ä" (two bytes each after
      // the "a"): the name stops before it.
      {"a\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4.lom",
       "a\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
      // A three-byte character that fits whole stays.
      {"abcdefghijklm\xE2\x82\xACz.lom", "abcdefghijklm\xE2\x82\xAC"},
  };
  ScratchDir dir;
  for (const auto& [title, name] : names) {
    AudioSession session;
    session.settings.lom_version = 7;
    ASSERT_TRUE(detect(session, wav_in(dir, tone(28, 1, 8000), 8000, 1)));
    ASSERT_TRUE(convert(session, dir.file(title), F::LomAdpcm));
    const Bytes lom = read_bytes(dir.file(title));
    EXPECT_EQ(slice(lom, 0, 64), lom_header(7, 48, 8000, name)) << title;
  }
}

Bytes wuk_header(std::uint32_t type, std::uint32_t rate, std::uint32_t channels,
                 std::uint32_t interleave, std::size_t body) {
  return slice(wuk_file(type, rate, channels, interleave, Bytes(body, 0)), 0, 40);
}

struct StereoAdpcmCase {
  std::string name;
  std::size_t frames;
  std::uint32_t interleave;
  std::uint32_t extended;
  std::vector<std::uint8_t> flags; // of each data block pair
};

void PrintTo(const StereoAdpcmCase& c, std::ostream* os) { *os << c.name; }

class StereoAdpcmWriter : public testing::TestWithParam<StereoAdpcmCase> {};

// Chunks of interleave bytes of left blocks and interleave bytes of right
// blocks; after the data blocks one terminator pair, then zero blocks to
// the end of its chunk.
TEST_P(StereoAdpcmWriter, LaysChunksOutWithFlagsAndTerminatorPair) {
  const StereoAdpcmCase& c = GetParam();
  ScratchDir dir;
  const Pcm pcm =
      convert_tone(dir, c.frames, 2, 32000, "out.wuk", F::WukAdpcm, c.interleave, c.extended);
  const Bytes sides[2] = {expected_blocks(channel_of(pcm, 2, 0), c.flags),
                          expected_blocks(channel_of(pcm, 2, 1), c.flags)};
  const std::size_t per_chunk = c.interleave / 16;
  const std::size_t pairs = c.flags.size() + 1;
  Bytes body;
  for (std::size_t chunk = 0; chunk < (pairs + per_chunk - 1) / per_chunk; ++chunk)
    for (const Bytes& side : sides)
      for (std::size_t k = chunk * per_chunk; k < (chunk + 1) * per_chunk; ++k)
        body = concat({body, k < c.flags.size()    ? slice(side, 16 * k, 16)
                             : k == c.flags.size() ? terminator()
                                                   : Bytes(16, 0)});
  EXPECT_EQ(read_bytes(dir.file("out.wuk")),
            concat({wuk_header(16, 32000, 2, c.interleave, body.size()), body}));
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, StereoAdpcmWriter,
    testing::Values(
        // One chunk of a left and a right block, then the terminator pair's.
        StereoAdpcmCase{"TwentyEightFramesInterleave16", 28, 0x10, 1, {0x06}},
        // Four pairs a chunk: the last 18 frames filled up (0x01), the
        // terminator pair and zeros in the second chunk.
        StereoAdpcmCase{"LastChunkPartlyFilled", 130, 0x40, 1, {0x06, 0x02, 0x02, 0x02, 0x01}},
        StereoAdpcmCase{"WholeChunkThenTerminatorChunk", 112, 0x40, 1, {0x06, 0x02, 0x02, 0x02}},
        StereoAdpcmCase{"PlainFlags", 30, 0x20, 0, {0x00, 0x01}}),
    [](const auto& info) { return info.param.name; });

TEST(WukWriter, StereoPcmUnitsOfLeftThenRightSamples) {
  // 300 frames, interleave 0x200: a unit of 256 left and 256 right samples,
  // then one whose last 212 frames are zeros.
  ScratchDir dir;
  const Pcm pcm = convert_tone(dir, 300, 2, 44100, "out.wuk", F::WukPcm, 0x200);
  Pcm left = channel_of(pcm, 2, 0);
  Pcm right = channel_of(pcm, 2, 1);
  left.resize(512, 0);
  right.resize(512, 0);
  const Pcm body = [&] {
    Pcm b;
    for (std::size_t unit = 0; unit < 2; ++unit)
      for (const Pcm* side : {&left, &right})
        b.insert(b.end(), side->begin() + 256 * unit, side->begin() + 256 * (unit + 1));
    return b;
  }();
  EXPECT_EQ(read_bytes(dir.file("out.wuk")),
            concat({wuk_header(1, 44100, 2, 0x200, 2048), bytes_of(body)}));
}

TEST(WavWriter, HeaderDataAndListChunkWithTheLocalDate) {
  ScratchDir dir;
  const Pcm pcm = convert_tone(dir, 100, 2, 48000, "out.wav", F::WavPcm);
  const Bytes wav = read_bytes(dir.file("out.wav"));
  Bytes header = wav_file(pcm, 48000, 2);
  header.resize(44);
  set_le32(header, 4, 36 + 400 + 60);
  char date[11];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  const std::string list = std::string("LIST") + std::string("\x34\0\0\0", 4) + "INFO" + "INAM" +
                           std::string("\x14\0\0\0", 4) + "Generated by Wavory" +
                           std::string(1, '\0') + "ICRD" + std::string("\x0B\0\0\0", 4) + date +
                           std::string(2, '\0');
  EXPECT_EQ(wav, concat({header, bytes_of(pcm), Bytes(list.begin(), list.end())}));
  EXPECT_EQ(soxi_view(dir.file("out.wav")), (PeerView{48000, 2, 100}));
  EXPECT_EQ(ffprobe_view(dir.file("out.wav")), (PeerView{48000, 2, 100}));
}

struct EmptyCase {
  std::string name;
  FormatKind format;
  std::uint16_t channels;
  Bytes expected;
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class EmptyInput : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyInput, OutputHoldsItsHeaderAndTerminators) {
  const EmptyCase& c = GetParam();
  ScratchDir dir;
  AudioSession session;
  // A file that holds no sound is refused when opened; an empty stream comes
  // from a WAV whose data is then taken as empty.
  ASSERT_TRUE(detect(session, wav_in(dir, Pcm(c.channels), 22050, c.channels)));
  session.input.data_length = 0;
  ASSERT_TRUE(convert(session, dir.file("out"), c.format, 0, 0, c.channels == 2 ? 0x20 : 0));
  Bytes out = read_bytes(dir.file("out"));
  if (c.format == F::WavPcm)
    out.resize(44); // the LIST chunk follows, as with any WAV output
  EXPECT_EQ(out, c.expected);
}

Bytes empty_wav(std::uint16_t channels) {
  Bytes h = wav_file({}, 22050, channels);
  set_le32(h, 4, 36 + 60);
  return h;
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, EmptyInput,
    testing::Values(EmptyCase{"WavMono", F::WavPcm, 1, empty_wav(1)},
                    EmptyCase{"WavStereo", F::WavPcm, 2, empty_wav(2)},
                    EmptyCase{"WukPcmStereo", F::WukPcm, 2, wuk_header(1, 22050, 2, 0x20, 0)},
                    EmptyCase{"WukAdpcmMono", F::WukAdpcm, 1,
                              concat({wuk_header(16, 22050, 1, 0, 16), terminator()})},
                    EmptyCase{"WukAdpcmStereo", F::WukAdpcm, 2,
                              concat({wuk_header(16, 22050, 2, 0x20, 64), terminator(),
                                      Bytes(16, 0), terminator(), Bytes(16, 0)})},
                    EmptyCase{"Lom", F::LomAdpcm, 1,
                              concat({lom_header(3, 32, 22050, "out"), terminator()})},
                    EmptyCase{"RawPcm", F::RawPcm, 2, {}},
                    EmptyCase{"RawAdpcmMono", F::RawAdpcm, 1, terminator()}),
    [](const auto& info) { return info.param.name; });

TEST(Writers, LastReadWithoutBytesStillFlushesAndTerminates) {
  // A mono ADPCM input at 11200 Hz (400 blocks a second) of exactly 400
  // blocks: the first read delivers them all, the next only meets the
  // terminator and delivers nothing. What the writer has staged by then
  // must still be written, and an ADPCM output ended.
  const Pcm pcm = tone(11200, 1, 11200);
  Bytes body = encode_blocks(pcm);
  body.insert(body.end(), adpcm_terminator_block, adpcm_terminator_block + 16);
  ScratchDir dir;
  write_bytes(dir.file("in.wuk"), wuk_file(16, 11200, 1, 0, body));
  const Pcm decoded = decode_blocks(body);
  const Pcm doubled = interleave_channels({decoded, decoded});
  // Stereo ADPCM, interleave 0x200: 12 chunks of 32 pairs, 16 pairs staged.
  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("in.wuk")));
  ASSERT_TRUE(convert(session, dir.file("out.wuk"), F::WukAdpcm, 0, 2, 0x200));
  EXPECT_EQ(read_bytes(dir.file("out.wuk")).size(), 40u + 13 * 0x400);
  AudioSession back;
  ASSERT_TRUE(detect(back, dir.file("out.wuk")));
  const StreamRead adpcm = read_stream(back);
  EXPECT_TRUE(adpcm.ended);
  EXPECT_EQ(adpcm.bytes.size(), doubled.size() * 2);
  EXPECT_GT(snr_db(doubled, pcm_of(adpcm.bytes)), 25.0);
  // Stereo PCM, interleave 0x200: 43 units, 768 bytes staged into a 44th.
  ASSERT_TRUE(detect(session, dir.file("in.wuk")));
  ASSERT_TRUE(convert(session, dir.file("out.pcm.wuk"), F::WukPcm, 0, 2, 0x200));
  ASSERT_TRUE(detect(back, dir.file("out.pcm.wuk")));
  Pcm padded = doubled;
  padded.resize(44 * 0x400 / 2, 0);
  EXPECT_TRUE(pcm_of(read_stream(back).bytes) == padded);
}

TEST(Writers, RawAdpcmWeWroteIsGuessedWithItsLayout) {
  // Two seconds and a frame: more than the 16 KiB the guess needs, and a
  // last group with the end flag.
  ScratchDir dir;
  struct Guess {
    std::uint16_t channels;
    std::uint32_t interleave;
    std::uint32_t extended;
  };
  for (const Guess g : {Guess{1, 0, 1}, Guess{1, 0, 0}, Guess{2, 0x100, 1}, Guess{2, 0x40, 0}}) {
    const Pcm pcm = tone(2 * 22050 + 1, g.channels, 22050);
    AudioSession session;
    session.settings.extended_flags = g.extended;
    ASSERT_TRUE(detect(session, wav_in(dir, pcm, 22050, g.channels)));
    ASSERT_TRUE(convert(session, dir.file("out.raw"), F::RawAdpcm, 0, 0, g.interleave));
    AudioSession back;
    ASSERT_TRUE(detect(back, dir.file("out.raw")));
    const std::string what =
        std::to_string(g.channels) + " channels, flags " + std::to_string(g.extended);
    EXPECT_EQ(back.input.format, F::RawAdpcm) << what;
    EXPECT_EQ(back.input.data_offset, 0u) << what;
    EXPECT_EQ(back.input.channels, g.channels) << what;
    if (g.channels == 2) {
      EXPECT_EQ(back.input.interleave, g.interleave) << what;
    }
    back.input.sample_rate = 22050;
    const Pcm got = pcm_of(read_stream(back).bytes);
    ASSERT_EQ(got.size(), (pcm.size() / g.channels + 27) / 28 * 28 * g.channels) << what;
    EXPECT_GT(snr_db(pcm, got), 28.0) << what;
  }
}

TEST(Writers, KelmuxTakesOurWukPcmForAnAdsFile) {
  ScratchDir dir;
  const Pcm stereo = tone(5000, 2, 22050);
  const Pcm mono = tone(3000, 1, 22050);
  AudioSession session;
  ASSERT_TRUE(detect(session, wav_in(dir, stereo, 22050, 2)));
  ASSERT_TRUE(convert(session, dir.file("stereo.wuk"), F::WukPcm, 0, 0, 0x200));
  ASSERT_TRUE(detect(session, wav_in(dir, mono, 22050, 1)));
  ASSERT_TRUE(convert(session, dir.file("mono.wuk"), F::WukPcm));
  const ProcessResult info = run_kelmux({"i", dir.file("stereo.wuk")});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("data type             : 16bit PCM little endian"), std::string::npos);
  EXPECT_NE(info.out.find("num of channels       :          2"), std::string::npos);
  EXPECT_NE(info.out.find("interleave size       :        512"), std::string::npos);
  EXPECT_EQ(run_kelmux({"i", dir.file("mono.wuk")}).status, 0);
  write_text(dir.file("m.mux"), "zms\nstream pcm:0\n input \"" + dir.file("stereo.wuk") +
                                    "\"\nend\nstream pcm:1\n input \"" + dir.file("mono.wuk") +
                                    "\"\nend\nend\n");
  const ProcessResult mux = run_kelmux({"m", "-o", dir.file("m.mux"), dir.file("m.zms")});
  ASSERT_EQ(mux.status, 0) << mux.err;
  ASSERT_TRUE(detect(session, dir.file("m.zms")));
  ASSERT_EQ(session.streams.entries.size(), 2u);
  Pcm padded = stereo;
  padded.resize(20 * 0x200, 0); // 20 units of 256 frames
  EXPECT_TRUE(pcm_of(read_stream(session).bytes) == padded);
  ASSERT_TRUE(select_stream(session, 1));
  EXPECT_TRUE(pcm_of(read_stream(session).bytes) == mono);
}

} // namespace
