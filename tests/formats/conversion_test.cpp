// Conversion: the channel and rate stages worked by hand, then WAV files of
// sox and ffmpeg converted into every output type with each conversion kind
// and judged by soxi and ffprobe, odd lengths, round trips with their
// signal-to-noise floors, and the refusals and failures of a conversion.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "player/formats/output_writer.h"
#include "tests/formats/formats_support.h"

namespace {

using F = FormatKind;

// ---- The stages, worked by hand ---------------------------------------------

TEST(MapChannels, StereoToMonoHalvesEachSideTowardZero) {
  // Each side is halved before the sum, so the result stays within 16 bits. The pair 3, 3 gives 1
  // + 1 = 2 and not 3, -1, -1 gives 0 + 0, and 5, -6 gives 2 - 3 = -1.
  const Pcm stereo = {-1, -1, 3, 3, -32768, -32768, 32767, 32767, -3, 2, 5, -6};
  Pcm mono(6, 0x5555);
  // Lengths go in and come back in bytes: 12 samples are 24 bytes of stereo, and the six mono
  // samples are 12 bytes.
  EXPECT_EQ(map_channels(stereo.data(), stereo.size() * 2, 2, mono.data()), 12u);
  EXPECT_EQ(mono, (Pcm{0, 2, -32768, 32766, 0, -1}));
}

TEST(MapChannels, MonoToStereoWritesEachSampleTwice) {
  const Pcm mono = {5, -7, 32767};
  Pcm stereo(6);
  EXPECT_EQ(map_channels(mono.data(), mono.size() * 2, 1, stereo.data()), 12u);
  EXPECT_EQ(stereo, (Pcm{5, 5, -7, -7, 32767, 32767}));
}

// One resampling example. The number of samples in expected also sets how much output is asked
// for, so a case can run past the end of its source by listing more frames.
struct ResampleCase {
  std::string name;
  Pcm source;
  int channels;
  std::uint32_t from, to;
  Pcm expected;
};

// googletest finds this overload by its name and prints the case name on a failure in place of the
// raw bytes of the struct.
void PrintTo(const ResampleCase& c, std::ostream* os) { *os << c.name; }

class ResampleLinear : public testing::TestWithParam<ResampleCase> {};

// Output frame j lies at source position t = (j + 1) x from / to - 1 and is interpolated between
// the two frames around t. From 11025 to 44100 Hz, frame 4 has t = 5 / 4 - 1 = 0.25. Positions
// before the first or after the last source frame take that frame.
TEST_P(ResampleLinear, InterpolatesFromTheRestartedPositions) {
  const ResampleCase& c = GetParam();
  Pcm out(c.expected.size(), 0x5555);
  resample_linear(c.source.data(), c.source.size() * 2, out.data(), out.size() * 2, c.channels,
                  c.from, c.to);
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ResampleLinear,
    testing::Values(
        // t = -0.75, -0.5, -0.25 clamp to frame 0, t = 0 is frame 0; then
        // 0.75 x 1000 + 0.25 x 2000, 0.5 x 1000 + 0.5 x 2000, ...
        ResampleCase{"UpFourTimes",
                     {1000, 2000, 4000},
                     1,
                     11025,
                     44100,
                     {1000, 1000, 1000, 1000, 1250, 1500, 1750, 2000}},
        // -750 - 500.25 truncates toward zero.
        ResampleCase{"TruncatesTowardZero",
                     {-1000, -2001},
                     1,
                     11025,
                     44100,
                     {-1000, -1000, -1000, -1000, -1250}},
        // t = 3, 7, 11: whole source frames.
        ResampleCase{"DownFourTimesTakesEveryFourthFrameFromTheFourth",
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                     1,
                     44100,
                     11025,
                     {3, 7, 11}},
        // Past the last source frame (t = 2.25, 2.5) both ends clamp to it.
        ResampleCase{"PastTheEndHoldsTheLastFrame",
                     {10, 20, 30},
                     1,
                     11025,
                     44100,
                     {10, 10, 10, 10, 12, 15, 17, 20, 22, 25, 27, 30, 30, 30}},
        ResampleCase{"StereoChannelsApart",
                     {100, -100, 300, -300},
                     2,
                     22050,
                     44100,
                     {100, -100, 100, -100, 200, -200, 300, -300}},
        // 8000 -> 11025: t = 8000 / 11025 - 1 = -0.274..., then 0.451..., 1.176...
        ResampleCase{"UnevenRatio", {0, 1000, 2000, 3000}, 1, 8000, 11025, {0, 451, 1176, 1902}}),
    [](const auto& info) { return info.param.name; });

// When rate and channels both differ, the direction of the channel change picks the kind. The
// conversions below show why it matters: going to mono mixes first and then resamples, going to
// stereo resamples first and then doubles, so the resampler works on one channel in both cases.
TEST(ConversionKind, FollowsRatesAndChannels) {
  const auto params = [](std::uint32_t rate, std::uint16_t channels) {
    FileParams p;
    p.sample_rate = rate;
    p.channels = channels;
    return p;
  };
  EXPECT_EQ(conversion_kind(params(22050, 2), params(22050, 2)), ConversionKind::Copy);
  EXPECT_EQ(conversion_kind(params(22050, 2), params(22050, 1)), ConversionKind::Channels);
  EXPECT_EQ(conversion_kind(params(22050, 1), params(44100, 1)), ConversionKind::Rate);
  EXPECT_EQ(conversion_kind(params(44100, 2), params(11025, 1)), ConversionKind::FewerChannels);
  EXPECT_EQ(conversion_kind(params(11025, 1), params(44100, 2)), ConversionKind::MoreChannels);
}

// ---- Whole conversions ------------------------------------------------------

std::string wav_in(const ScratchDir& dir, const Pcm& pcm, std::uint32_t rate, std::uint16_t ch) {
  // The name is fixed, so a second call in the same folder replaces the earlier input.
  write_bytes(dir.file("in.wav"), wav_file(pcm, rate, ch));
  return dir.file("in.wav");
}

// Reads the samples behind the 44-byte header of a WAV file we wrote. The size field at offset 40
// sets the end, which keeps the LIST chunk after the sound out of the result.
Pcm wav_out_pcm(const std::string& path) {
  const Bytes b = read_bytes(path);
  return pcm_of(Bytes(b.begin() + 44, b.begin() + 44 + le32_at(b, 40)));
}

TEST(Convert, OneSecondOfStereoTo11025MonoAveragesThenResamples) {
  ScratchDir dir;
  const Pcm in = tone(44100, 2, 44100);
  AudioSession session;
  ASSERT_TRUE(detect(session, wav_in(dir, in, 44100, 2)));
  ASSERT_TRUE(convert(session, dir.file("out.wav"), F::WavPcm, 11025, 1));
  const Pcm out = wav_out_pcm(dir.file("out.wav"));
  ASSERT_EQ(out.size(), 11025u);
  // Output frame j takes mono frame 4j + 3 (t is a whole number).
  for (std::size_t j = 0; j < out.size(); ++j)
    ASSERT_EQ(out[j], in[2 * (4 * j + 3)] / 2 + in[2 * (4 * j + 3) + 1] / 2) << j;
}

TEST(Convert, MonoTo44100StereoResamplesThenDoublesChannels) {
  ScratchDir dir;
  // Four frames at 11025 Hz become 16 at 44100 Hz, or 32 stereo samples. The first eight frames
  // cover t = -0.75 to t = 1 and match the "UpFourTimes" example, since the first two source
  // samples are the same.
  const Pcm in = {1000, 2000, -3000, 500};
  AudioSession session;
  ASSERT_TRUE(detect(session, wav_in(dir, in, 11025, 1)));
  ASSERT_TRUE(convert(session, dir.file("out.wav"), F::WavPcm, 44100, 2));
  const Pcm out = wav_out_pcm(dir.file("out.wav"));
  ASSERT_EQ(out.size(), 2u * 16);
  const Pcm first = {1000, 1000, 1000, 1000, 1250, 1500, 1750, 2000};
  for (std::size_t j = 0; j < first.size(); ++j) {
    EXPECT_EQ(out[2 * j], first[j]) << j;
    EXPECT_EQ(out[2 * j + 1], first[j]) << j;
  }
}

TEST(Convert, LastPieceShrinksWithoutLosingAFrame) {
  // 15 frames at 11025 Hz make 30 frames at 22050 Hz: 60 bytes.
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, wav_in(dir, tone(15, 1, 11025), 11025, 1)));
  ASSERT_TRUE(convert(session, dir.file("out.wav"), F::WavPcm, 22050, 1));
  EXPECT_EQ(le32_at(read_bytes(dir.file("out.wav")), 40), 60u);
}

TEST(Convert, SameRateAndChannelsCopiesWholeFrames) {
  // A data chunk of ten and a half stereo frames.
  ScratchDir dir;
  const Pcm in = tone(11, 2, 8000);
  Bytes wav = wav_file(in, 8000, 2);
  // Eleven frames are 44 bytes. A size of 42 ends the sound in the middle of the last frame: ten
  // frames of four bytes, then two bytes that must not reach the output.
  set_le32(wav, 40, 42);
  write_bytes(dir.file("in.wav"), wav);
  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("in.wav")));
  ASSERT_TRUE(convert(session, dir.file("out.wav"), F::WavPcm));
  EXPECT_EQ(wav_out_pcm(dir.file("out.wav")), Pcm(in.begin(), in.begin() + 20));
}

TEST(Convert, ProgressRisesToOneHundred) {
  ScratchDir dir;
  AudioSession session;
  // The input lasts four seconds, and progress is expected once per second of input, hence steps
  // of 25.
  ASSERT_TRUE(detect(session, wav_in(dir, tone(8000 * 4, 1, 8000), 8000, 1)));
  ASSERT_TRUE(convert(session, dir.file("out.wav"), F::WavPcm));
  EXPECT_EQ(recorded_progress(),
            (std::vector<std::string>{"set 25", "set 50", "set 75", "set 100"}));
}

// Output types as the command line names them, with the interleave a stereo
// output gets.
struct OutputType {
  const char* name;
  FormatKind format;
  // Bytes of one channel before the other channel follows. It is zero for WAV, where the test asks
  // for no interleave, and for LOM, which is mono.
  std::uint32_t stereo_interleave;
};

// The WAV entry must stay first: ConvertGrid keeps its output as the reference with which it
// compares the types after it.
constexpr OutputType kOutputTypes[] = {
    {"wavu", F::WavPcm, 0},   {"wuku", F::WukPcm, 0x200}, {"wukc", F::WukAdpcm, 0x20},
    {"lomc", F::LomAdpcm, 0}, {"rawu", F::RawPcm, 0x100}, {"rawc", F::RawAdpcm, 0x10},
};

// Frames a file of the type holds for f frames written: PCM units and ADPCM
// blocks are filled up with zeros.
std::size_t stored_frames(const OutputType& type, std::size_t f, int channels) {
  // Rounds n up to a multiple of unit: 29 frames in units of 28 give (29 + 27) / 28 * 28 = 56.
  const auto up = [](std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; };
  // This test comes before the one for mono, because ADPCM fills its last block of 28 samples with
  // one channel as well as with two.
  if (format_is_adpcm(type.format))
    return up(f, 28);
  if (type.format == F::WavPcm || channels == 1)
    return f;
  // The interleave counts bytes and a sample has two, so 0x200 bytes are 256 frames and 0x100
  // bytes are 128.
  return up(f, type.stereo_interleave / 2);
}

// The PCM of a file we wrote, read back by our reader; a RAW file gets the
// layout a user would type in.
Pcm read_back(const std::string& path, const FileParams& written) {
  AudioSession s;
  EXPECT_TRUE(detect(s, path)) << testing::PrintToString(recorded_box_texts());
  // A RAW file has no header, so detection can only fill in its defaults. They are replaced here
  // by what was written, and the sound is taken to run from the first byte to the last.
  if (written.format == F::RawPcm || written.format == F::RawAdpcm) {
    s.input.format = written.format;
    s.input.sample_rate = written.sample_rate;
    s.input.channels = written.channels;
    s.input.interleave = written.interleave;
    s.input.data_offset = 0;
    s.input.data_length = s.input.file_size;
  } else {
    // These formats carry a header, so what detection found must agree with what the conversion
    // wrote.
    EXPECT_EQ(s.input.format, written.format) << path;
    EXPECT_EQ(s.input.sample_rate, written.sample_rate) << path;
    EXPECT_EQ(s.input.channels, written.channels) << path;
  }
  const StreamRead r = read_stream(s);
  EXPECT_TRUE(r.ended) << path;
  return pcm_of(r.bytes);
}

// Frames f input frames become at out_rate: each second of input gives
// out_rate frames; the last piece its share, down to a whole frame.
std::size_t converted_frames(std::size_t f, std::size_t in_rate, std::size_t out_rate) {
  // Whole seconds convert without a remainder and only the rest is rounded down. For 8001 frames
  // from 8000 to 11025 Hz that is 11025 + 1 x 11025 / 8000 = 11025 + 1 = 11026.
  return f / in_rate * out_rate + f % in_rate * out_rate / in_rate;
}

// The frequency of a tone from the zero crossings of one channel.
double tone_frequency(const Pcm& mono, double rate) {
  // A period changes sign twice, and zero counts as positive. With 880 changes in 44100 samples at
  // 44100 Hz the result is 440 periods in one second.
  int crossings = 0;
  for (std::size_t i = 1; i < mono.size(); ++i)
    crossings += (mono[i - 1] < 0) != (mono[i] < 0);
  return crossings / 2.0 * rate / static_cast<double>(mono.size());
}

struct GridCase {
  std::string source; // under the media folder
  std::uint32_t rate;
  std::uint16_t channels;
  // The kind expected for the pair of source and output; it also decides how the test judges the
  // sound at the end.
  ConversionKind kind;
};

void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.source << " to " << c.rate << " Hz " << c.channels << " channels";
}

class ConvertGrid : public testing::TestWithParam<GridCase> {};

// Converts one source into each output type and reads the result back. The WAV output is checked
// by soxi and ffprobe and then serves as the reference for the other types, so a fault in one
// container shows up apart from a fault in the conversion. Last, the reference itself is held
// against the source.
TEST_P(ConvertGrid, EveryOutputTypeHoldsTheConvertedSound) {
  const GridCase& c = GetParam();
  const std::string source = media_path("wavory/" + c.source);
  // The frame count comes from soxi and not from our own detection, so a wrong data length cannot
  // cancel itself out in the comparison.
  const PeerView in = soxi_view(source);
  const std::size_t frames = converted_frames(static_cast<std::size_t>(in.frames),
                                              static_cast<std::size_t>(in.rate), c.rate);
  ScratchDir dir;
  Pcm reference; // what the WAV output holds
  for (const OutputType& type : kOutputTypes) {
    const std::uint16_t channels = type.format == F::LomAdpcm ? 1 : c.channels;
    if (type.format == F::LomAdpcm && c.channels == 2)
      continue; // LOM is mono only
    AudioSession session;
    ASSERT_TRUE(detect(session, source));
    const std::string out = dir.file(std::string("out.") + type.name);
    ASSERT_TRUE(convert(session, out, type.format, c.rate, channels,
                        channels == 2 ? type.stereo_interleave : 0))
        << type.name << testing::PrintToString(recorded_box_texts());
    EXPECT_EQ(conversion_kind(session.input, session.output), c.kind);
    const Pcm got = read_back(out, session.output);
    // stored_frames counts frames and got holds samples, hence the factor for the channels.
    ASSERT_EQ(got.size(), stored_frames(type, frames, channels) * channels) << type.name;
    if (type.format == F::WavPcm) {
      const PeerView expected{c.rate, c.channels, static_cast<long>(frames)};
      EXPECT_EQ(soxi_view(out), expected);
      EXPECT_EQ(ffprobe_view(out), expected);
      reference = got;
      continue;
    }
    // Cuts off the zeros that fill up the last unit or block, so that both sides of the comparison
    // have the same length.
    const Pcm sound(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(frames * channels));
    if (format_is_adpcm(type.format)) {
      // ADPCM loses precision, so it is measured by its signal-to-noise ratio, while the PCM types
      // below must match sample for sample and hold nothing but zeros after the sound.
      EXPECT_GT(snr_db(reference, sound), 28.0) << type.name; // 29.6 dB at the least
    } else {
      EXPECT_TRUE(sound == reference) << type.name;
      EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(sound.size()), got.end(),
                              [](std::int16_t s) { return s == 0; }))
          << type.name;
    }
  }
  // The sound itself: copied or remapped exactly, or a resampled 440 Hz tone.
  const Pcm input = sox_pcm(source);
  switch (c.kind) {
  case ConversionKind::Copy:
    EXPECT_TRUE(reference == input);
    break;
  case ConversionKind::Channels:
    for (std::size_t i = 0; i < frames; ++i) {
      // Covers both directions: a mono source passes its sample on, a stereo source gives the sum
      // of its halves, each rounded toward zero as in MapChannels.
      const std::int16_t mixed =
          in.channels == 1 ? input[i]
                           : static_cast<std::int16_t>(input[2 * i] / 2 + input[2 * i + 1] / 2);
      // For stereo output these two lines check the left and the right sample; for mono output
      // both indexes are the same.
      ASSERT_EQ(reference[i * c.channels], mixed) << i;
      ASSERT_EQ(reference[i * c.channels + c.channels - 1], mixed) << i;
    }
    break;
  default:
    // With a new rate there is no source sample to match each output sample with, so the pitch is
    // checked instead. A wrong step through the source would raise or lower the 440 Hz of the
    // tone.
    EXPECT_NEAR(tone_frequency(channel_of(reference, c.channels, 0), c.rate), 440.0, 6.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SoxAndFfmpeg, ConvertGrid,
    testing::Values(GridCase{"sox_8000_1.wav", 8000, 1, ConversionKind::Copy},
                    GridCase{"sox_8000_1.wav", 8000, 2, ConversionKind::Channels},
                    GridCase{"sox_11025_2.wav", 11025, 2, ConversionKind::Copy},
                    GridCase{"sox_11025_2.wav", 11025, 1, ConversionKind::Channels},
                    GridCase{"sox_22050_1.wav", 22050, 2, ConversionKind::Channels},
                    GridCase{"sox_32000_2.wav", 32000, 2, ConversionKind::Copy},
                    GridCase{"sox_44100_1.wav", 44100, 1, ConversionKind::Copy},
                    GridCase{"sox_48000_2.wav", 48000, 1, ConversionKind::Channels},
                    GridCase{"ffmpeg_8000_2.wav", 22050, 2, ConversionKind::Rate},
                    GridCase{"ffmpeg_8000_2.wav", 11025, 1, ConversionKind::FewerChannels},
                    GridCase{"ffmpeg_16000_1.wav", 44100, 1, ConversionKind::Rate},
                    GridCase{"ffmpeg_16000_1.wav", 48000, 2, ConversionKind::MoreChannels},
                    GridCase{"ffmpeg_22050_2.wav", 11025, 2, ConversionKind::Rate},
                    GridCase{"ffmpeg_22050_2.wav", 44100, 1, ConversionKind::FewerChannels},
                    GridCase{"ffmpeg_44100_2.wav", 22050, 1, ConversionKind::FewerChannels},
                    GridCase{"ffmpeg_44100_2.wav", 48000, 2, ConversionKind::Rate},
                    GridCase{"ffmpeg_48000_1.wav", 8000, 1, ConversionKind::Rate},
                    GridCase{"ffmpeg_48000_1.wav", 32000, 2, ConversionKind::MoreChannels}),
    [](const auto& info) {
      // Drops ".wav", because googletest takes no dots in a test name. The first case becomes
      // sox_8000_1_to_8000_1.
      return info.param.source.substr(0, info.param.source.size() - 4) + "_to_" +
             std::to_string(info.param.rate) + "_" + std::to_string(info.param.channels);
    });

// The size of each output file for n frames copied, from the layouts: WAV
// 44 + PCM + the 60-byte LIST chunk; WUK 40 + body; LOM 64 + blocks and the
// terminator; stereo ADPCM chunks of 2 x interleave with the terminator pair
// in the chunk after the last data block.
std::size_t output_size(const OutputType& type, std::size_t n, int channels) {
  // Blocks of 28 samples per channel, rounded up: 28 frames need one block, 29 need two.
  const std::size_t blocks = (n + 27) / 28;
  const std::size_t header = type.format == F::WavPcm                                 ? 44 + 60
                             : type.format == F::WukPcm || type.format == F::WukAdpcm ? 40
                             : type.format == F::LomAdpcm                             ? 64
                                                                                      : 0;
  // PCM takes two bytes per sample and has no terminator, only the zeros that stored_frames
  // counts.
  if (!format_is_adpcm(type.format))
    return header + 2 * stored_frames(type, n, channels) * channels;
  // A mono block takes 16 bytes and one more block ends the stream, so 28 frames make 32 bytes
  // after the header.
  if (channels == 1)
    return header + 16 * (blocks + 1);
  // How many 16-byte blocks of one channel fit into a chunk: two for an interleave of 0x20.
  const std::size_t per_chunk = type.stereo_interleave / 16;
  // The terminator goes into the chunk after the full ones. With an interleave of 0x20, one block
  // leaves room for it in the same chunk, (0 + 1) x 64 = 64 bytes; two blocks fill the chunk, so
  // it needs another, (1 + 1) x 64 = 128 bytes.
  return header + (blocks / per_chunk + 1) * 2 * type.stereo_interleave;
}

TEST(Convert, OddLengthsGiveTheSizesOfTheirLayouts) {
  ScratchDir dir;
  for (const int channels : {1, 2}) {
    // Lengths on both sides of a block of 28 samples, two full blocks, and one second at 22050 Hz
    // with and without an extra frame.
    for (const std::size_t n : {1u, 27u, 28u, 29u, 56u, 22050u, 22051u}) {
      const std::string source =
          media_path("wavory/len_" + std::to_string(n) + "_" + std::to_string(channels) + ".wav");
      for (const OutputType& type : kOutputTypes) {
        if (type.format == F::LomAdpcm && channels == 2)
          continue;
        AudioSession session;
        ASSERT_TRUE(detect(session, source));
        const std::string out = dir.file(std::string("out.") + type.name);
        // Zero for rate and channels keeps those of the source, as the expected views below show.
        ASSERT_TRUE(
            convert(session, out, type.format, 0, 0, channels == 2 ? type.stereo_interleave : 0));
        const std::string what =
            std::string(type.name) + " of " + std::to_string(n) + " x " + std::to_string(channels);
        EXPECT_EQ(read_bytes(out).size(), output_size(type, n, channels)) << what;
        if (type.format == F::WavPcm) {
          const PeerView expected{22050, channels, static_cast<long>(n)};
          EXPECT_EQ(soxi_view(out), expected) << what;
          EXPECT_EQ(ffprobe_view(out), expected) << what;
        }
      }
    }
  }
}

// ---- Round trips ------------------------------------------------------------

struct RoundTrip {
  std::string source;
  // Used for the name of the test; the conversion itself goes by the format in via.
  std::string via_name;
  FormatKind via;
  std::uint32_t interleave;
  double floor_db; // the measured SNR less about 1 dB; infinite: exact
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.source; }

class ConvertRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ConvertRoundTrip, KeepsLengthAndSound) {
  const RoundTrip& c = GetParam();
  const std::string source = media_path("wavory/" + c.source);
  ScratchDir dir;
  AudioSession there;
  ASSERT_TRUE(detect(there, source));
  ASSERT_TRUE(convert(there, dir.file("via.out"), c.via, 0, 0, c.interleave));
  AudioSession back;
  // The name ends in ".out", which tells nothing about the format, so this detection rests on the
  // header that the first conversion wrote.
  ASSERT_TRUE(detect(back, dir.file("via.out")));
  ASSERT_TRUE(convert(back, dir.file("back.wav"), F::WavPcm));
  const Pcm in = sox_pcm(source);
  const Pcm out = sox_pcm(dir.file("back.wav"));
  const std::size_t channels = there.input.channels;
  const std::size_t frames = in.size() / channels;
  // The unit in frames to which the format in between fills up its sound: 28 for ADPCM, 0x200 / 2
  // = 256 for the stereo PCM case, and 1 for mono PCM, which stays as long as it was.
  const std::size_t block = format_is_adpcm(c.via) ? 28 : channels == 2 ? c.interleave / 2 : 1;
  EXPECT_EQ(out.size() / channels, (frames + block - 1) / block * block);
  const Pcm sound(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(in.size()));
  // An infinite floor marks a way through PCM alone, where nothing may change, so the samples are
  // compared directly.
  if (std::isinf(c.floor_db)) {
    EXPECT_TRUE(sound == in);
    return;
  }
  // Each channel is measured apart, so that a good one cannot hide the noise of a damaged or
  // swapped one.
  for (std::size_t ch = 0; ch < channels; ++ch) {
    const double snr = snr_db(channel_of(in, static_cast<int>(channels), static_cast<int>(ch)),
                              channel_of(sound, static_cast<int>(channels), static_cast<int>(ch)));
    EXPECT_GT(snr, c.floor_db) << "channel " << ch;
    // Puts the measured value into the XML report of googletest, where it can be compared with the
    // floors in the table.
    RecordProperty("snr_db_channel_" + std::to_string(ch), std::to_string(snr));
  }
}

INSTANTIATE_TEST_SUITE_P(
    SweepAndNoise, ConvertRoundTrip,
    testing::Values(RoundTrip{"sweep_stereo.wav", "wukc", F::WukAdpcm, 0x20, 30.0},  // 31.1 dB
                    RoundTrip{"noise_stereo.wav", "wukc", F::WukAdpcm, 0x200, 21.0}, // 22.2 dB
                    RoundTrip{"sweep_mono.wav", "lomc", F::LomAdpcm, 0, 30.0},       // 31.1 dB
                    RoundTrip{"noise_mono.wav", "lomc", F::LomAdpcm, 0, 21.0},       // 22.2 dB
                    RoundTrip{"sweep_stereo.wav", "wuku", F::WukPcm, 0x200, INFINITY},
                    RoundTrip{"noise_mono.wav", "wuku", F::WukPcm, 0, INFINITY}),
    [](const auto& info) {
      // The sweep through WUK ADPCM is named sweep_stereo_via_wukc; via_name keeps the two formats
      // used with the same source apart.
      return info.param.source.substr(0, info.param.source.size() - 4) + "_via_" +
             info.param.via_name;
    });

// ---- Refusals and failures --------------------------------------------------

TEST(Convert, OutputOntoTheInputIsRefusedHoweverItIsSpelt) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  const std::string input = wav_in(dir, tone(1000, 2, 22050), 22050, 2);
  const Bytes before = read_bytes(input);
  // The hard link is a different path that leads to the same file, and the symbolic link resolves
  // to it. Comparing the two paths as text would miss both, along with the spellings through
  // "sub/.." and "./".
  ASSERT_EQ(::link(input.c_str(), dir.file("hard.wav").c_str()), 0);
  ASSERT_EQ(::symlink(input.c_str(), dir.file("soft.wav").c_str()), 0);
  for (const std::string& out : {input, dir.file("sub/../in.wav"), dir.file("./in.wav"),
                                 dir.file("hard.wav"), dir.file("soft.wav")}) {
    AudioSession session;
    ASSERT_TRUE(detect(session, input));
    EXPECT_FALSE(convert(session, out, F::WukAdpcm)) << out;
    EXPECT_EQ(recorded_box_texts(),
              std::vector<std::string>{"The output file cannot be the same as the input file."});
    // A refusal that came after the output was opened for writing would already have emptied the
    // input.
    EXPECT_TRUE(read_bytes(input) == before) << out;
  }
}

TEST(Convert, UnwritableOutputIsReported) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("locked"));
  ::chmod(dir.file("locked").c_str(), 0555);
  // Permissions do not hold for root: a path under a plain file cannot be
  // created by anyone.
  const std::string folder =
      ::access(dir.file("locked").c_str(), W_OK) == 0 ? dir.file("in.wav") : dir.file("locked");
  AudioSession session;
  // The input is written before convert runs, so if folder is the path of in.wav, a plain file
  // stands there by then and opening a path below it fails.
  ASSERT_TRUE(detect(session, wav_in(dir, tone(1000, 2, 22050), 22050, 2)));
  EXPECT_FALSE(convert(session, folder + "/out.wav", F::WavPcm));
  ASSERT_EQ(recorded_boxes().size(), 1u);
  EXPECT_TRUE(recorded_boxes()[0].system_error);
  EXPECT_EQ(recorded_boxes()[0].text, "Unable to open output file.");
  // The number depends on which of the two folders was chosen, so the test asks only that there is
  // one.
  EXPECT_NE(recorded_boxes()[0].error_number, 0);
}

TEST(Convert, FullDeviceFailsTheConversion) {
  ScratchDir dir;
  // On Linux each write to /dev/full fails with ENOSPC, as on a disk without space, while opening
  // it succeeds. The failure therefore comes from the writing and not from the opening.
  for (const FormatKind format : {F::WavPcm, F::WukAdpcm, F::LomAdpcm}) {
    AudioSession session;
    ASSERT_TRUE(detect(session, wav_in(dir, tone(30000, 1, 22050), 22050, 1)));
    EXPECT_FALSE(convert(session, "/dev/full", format));
    EXPECT_EQ(recorded_box_texts(), std::vector<std::string>{"Unable to write output file."});
    EXPECT_EQ(recorded_boxes()[0].error_number, ENOSPC);
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)); // opened as it is, never replaced
  }
}

TEST(Convert, LayoutsNoReaderOrWriterCanTakeAreRefusedBeforeAnythingIsOpened) {
  // Interleaves above 0x100000 bytes (typed in by a user) would ask for
  // chunk buffers of any size.
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, wav_in(dir, tone(100, 2, 8000), 8000, 2)));
  // 0x100010 is one 16-byte block above the limit and still a whole number of blocks, so its size
  // alone is the reason for the refusal.
  EXPECT_FALSE(convert(session, dir.file("out.wuk"), F::WukAdpcm, 0, 0, 0x100010));
  EXPECT_EQ(recorded_box_texts(), std::vector<std::string>{"Invalid WUK format."});
  EXPECT_FALSE(file_exists(dir.file("out.wuk")));
  write_bytes(dir.file("in.raw"), Bytes(20000, 0));
  ASSERT_TRUE(detect(session, dir.file("in.raw")));
  // Detection took the zeros for RAW PCM. The format and interleave are now overwritten, as a user
  // could do, which puts the bad layout on the reading side.
  session.input.format = F::RawAdpcm;
  session.input.interleave = 0x7FFFFFF0;
  EXPECT_FALSE(convert(session, dir.file("out.wav"), F::WavPcm, 0, 0, 0));
  EXPECT_EQ(recorded_box_texts(), std::vector<std::string>{"Invalid RAW format."});
  EXPECT_FALSE(file_exists(dir.file("out.wav")));
}

TEST(Convert, InputThatCannotBeOpenedWritesNothing) {
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, wav_in(dir, tone(100, 1, 8000), 8000, 1)));
  // The file goes away between detection and conversion, so convert has to notice that for itself.
  // The input must be opened before the output, or an empty out.wav would be left behind.
  ASSERT_EQ(::unlink(dir.file("in.wav").c_str()), 0);
  EXPECT_FALSE(convert(session, dir.file("out.wav"), F::WavPcm));
  EXPECT_EQ(recorded_box_texts(), std::vector<std::string>{"Unable to open input file."});
  EXPECT_FALSE(file_exists(dir.file("out.wav")));
}

} // namespace
