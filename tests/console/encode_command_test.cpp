// kelmux encode end to end: messages and exit status, the files it writes,
// and that a bad option value leaves the output alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/audio/audio_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// Built from an iterator range, not a C string, so zero bytes in the samples are kept and the text
// has the same length as the bytes.
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// 500 mono samples of a ramp, as raw PCM.
std::vector<std::int16_t> ramp500() {
  std::vector<std::int16_t> s(500);
  // The values rise from -15000 to 499 * 61 - 15000 = 15439, which stays inside the 16-bit range.
  // No two are equal, so a lost or shifted sample shows up when the output is compared.
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::int16_t>(static_cast<int>(i) * 61 - 15000);
  return s;
}
const std::string kRaw = text_of(pcm_bytes(ramp500()));

// Each case gives a name, the arguments, the files to create first, the expected standard output
// and standard error, and the exit status.
class EncodeCli : public testing::TestWithParam<CliCase> {};

TEST_P(EncodeCli, Case) { expect_cli_case(GetParam()); }

// Bad option values are reported without a file name. A raw input with no rate is reported against
// in.ads, the output name derived from in.raw, while unreadable inputs are reported under their
// own name. The two success cases differ only in -v: without it both streams must stay empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, EncodeCli,
    testing::Values(
        CliCase{"no_target", {"e"}, {}, "", "need a target file name\n", -1},
        CliCase{"interleave_not_allowed",
                {"e", "-is:48", "-sr:8000", "in.raw"},
                {{"in.raw", kRaw}},
                "",
                "invalid option value\n",
                -1},
        CliCase{"rate_unreadable",
                {"encode", "-sr:x", "in.raw"},
                {{"in.raw", kRaw}},
                "",
                "invalid option value\n",
                -1},
        CliCase{"loop_unreadable",
                {"e", "-sba:", "in.raw"},
                {{"in.raw", kRaw}},
                "",
                "invalid option value\n",
                -1},
        CliCase{"raw_without_rate",
                {"e", "in.raw"},
                {{"in.raw", kRaw}},
                "",
                "file name: in.ads\ninvalid parameter\n",
                -1},
        CliCase{"missing_input",
                {"e", "missing.wav"},
                {},
                "",
                "file name: missing.wav\nfile not exist\n",
                -1},
        CliCase{"not_a_wave",
                {"e", "bad.WAV"},
                {{"bad.WAV", "hello, world"}},
                "",
                "file name: bad.WAV\ninvalid wave file\n",
                -1},
        CliCase{"not_an_aiff",
                {"e", "bad.aif"},
                {{"bad.aif", "hello, world"}},
                "",
                "file name: bad.aif\ninvalid aiff file\n",
                -1},
        CliCase{"output_exists",
                {"e", "-sr:8000", "in.raw", "out.ads"},
                {{"in.raw", kRaw}, {"out.ads", "x"}},
                "",
                "file name: out.ads\nfile already exist\n",
                -1},
        CliCase{"quiet_success", {"e", "-sr:8000", "-mn", "in.raw"}, {{"in.raw", kRaw}}, "", "", 0},
        CliCase{"verbose_success",
                {"e", "-v", "-sr:8000", "-mn", "in.raw"},
                {{"in.raw", kRaw}},
                "encode HEK streaming (ads) file\n",
                "processing 16 bit PCM...\n" + std::string(50, '*') + "\n",
                0}),
    CliCaseName{});

// GoogleTest builds a new fixture object for each test, so every test has its own scratch folder.
// Runs within one test share that folder, and a second run to the same output name therefore needs
// -o.
class EncodeFiles : public testing::Test {
protected:
  ProcessResult kelmux(const std::vector<std::string>& args) {
    return run_kelmux(args, dir_.path());
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  ScratchDir dir_;
};

TEST_F(EncodeFiles, BadOptionValueNeitherCreatesNorTouchesTheOutput) {
  write_bytes(path("in.wav"), read_bytes(media_path("sine_48k_stereo.wav")));
  write_text(path("out.ads"), "keep me");
  // -o permits replacing out.ads, so its unchanged text shows that the interleave value is
  // rejected before the output is opened. Without -o the existing file alone could have stopped
  // the run.
  ProcessResult r = kelmux({"e", "-o", "-is:48", "in.wav", "out.ads"});
  // An exit status keeps only its low eight bits, so -1 arrives as 255.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "invalid option value\n");
  EXPECT_EQ(read_text(path("out.ads")), "keep me");
  r = kelmux({"e", "-is:1000", "in.wav"});
  EXPECT_EQ(r.status, 255);
  EXPECT_FALSE(file_exists(path("in.ads")));
}

TEST_F(EncodeFiles, RawMonoAt44100IsSixteenBitPcmWithDefaultInterleave) {
  write_text(path("sound.raw"), kRaw);
  ASSERT_EQ(kelmux({"e", "-sr:44100", "-mn", "sound.raw"}).status, 0);
  AdsContents ads = read_ads(path("sound.ads"));
  EXPECT_EQ(ads.header.format, ADS_FORMAT_PCM);
  EXPECT_EQ(ads.header.sampling_rate, 44100u);
  EXPECT_EQ(ads.header.channels, 1u);
  EXPECT_EQ(ads.header.interleave_size, 512u);
  EXPECT_EQ(ads.header.loop_start, kAdsNoLoop);
  std::vector<std::int16_t> expected = ramp500();
  // An interleave of 512 bytes holds 256 mono samples, so 500 samples need two units, or 512
  // samples. The last 12 are zero padding.
  expected.resize(512, 0);
  EXPECT_EQ(pcm_channels(ads)[0], expected);
}

TEST_F(EncodeFiles, SampleOptionsOverrideTheHeaderInOrder) {
  // A 16-bit WAV read as 8-bit signed samples (-8; the WAV said signed 16-bit).
  Bytes data = {0x7F, 0x80, 0x01, 0xFF};
  write_bytes(path("in.wav"),
              wav_file({chunk("fmt ", wav_format(1, 1, 8000, 16)), chunk("data", data)}));
  // -8 comes after -16 and wins. The loop points are stored exactly as given, and a plus sign is
  // accepted.
  ASSERT_EQ(kelmux({"e", "-16", "-8", "-sba:7", "-eba:+9", "-is:16", "in.wav"}).status, 0);
  AdsContents ads = read_ads(path("in.ads"));
  EXPECT_EQ(ads.header.loop_start, 7u);
  EXPECT_EQ(ads.header.loop_end, 9u);
  EXPECT_EQ(ads.header.interleave_size, 16u);
  // A signed 8-bit sample is multiplied by 256: 0x7F is 127 and gives 32512, 0x80 is -128 and
  // gives -32768. Four samples fill half of a 16-byte unit, which holds eight, so four zeros
  // follow.
  std::vector<std::int16_t> expected = {32512, -32768, 256, -256, 0, 0, 0, 0};
  EXPECT_EQ(pcm_channels(ads)[0], expected);
  // The same bytes with -us: unsigned.
  ASSERT_EQ(kelmux({"e", "-o", "-8", "-us", "-is:16", "in.wav"}).status, 0);
  // Unsigned samples have 128 subtracted before the scaling: 0x7F gives (127 - 128) * 256 = -256,
  // and 0xFF gives 127 * 256 = 32512.
  expected = {-256, 0, -32512, 32512, 0, 0, 0, 0};
  EXPECT_EQ(pcm_channels(read_ads(path("in.ads")))[0], expected);
}

TEST_F(EncodeFiles, KindOptionsOverrideTheExtensionLastOneWinning) {
  Bytes wav = wav_file({chunk("fmt ", wav_format(1, 1, 8000, 16)), chunk("data", {1, 0, 2, 0})});
  write_bytes(path("in.dat"), wav);
  ASSERT_EQ(kelmux({"e", "-raw", "-wave", "-is:16", "in.dat", "a.ads"}).status, 0);
  // No -sr was passed, so a rate of 8000 can only come from the WAV header, which proves that the
  // later -wave won.
  EXPECT_EQ(read_ads(path("a.ads")).header.sampling_rate, 8000u);
  // As raw, the header bytes are samples too.
  ASSERT_EQ(kelmux({"e", "-wave", "-raw", "-mn", "-sr:100", "in.dat", "b.ads"}).status, 0);
  AdsContents ads = read_ads(path("b.ads"));
  // The whole input fits in one mono unit of the default 512 bytes; the rest of that unit is
  // padding, so only the first wav.size() bytes are compared.
  EXPECT_EQ(ads.header.body_size, 512u);
  EXPECT_EQ(Bytes(ads.body.begin(), ads.body.begin() + wav.size()), wav);
}

TEST_F(EncodeFiles, OutputDirectoryHoldsTheBaseNamedOutput) {
  write_text(path("my.sound.raw"), kRaw);
  std::filesystem::create_directory(path("out"));
  ASSERT_EQ(kelmux({"e", "-d", "out", "-sr:8000", "my.sound.raw"}).status, 0);
  // The base name ends at the first dot, so my.sound.raw becomes my.ads and not my.sound.ads.
  EXPECT_TRUE(file_exists(path("out/my.ads")));
}

TEST_F(EncodeFiles, AdpcmWithInterleave16HoldsOneBlockOfEachChannelPerUnit) {
  const std::string input = media_path("sine_48k_stereo.wav");
  ASSERT_EQ(kelmux({"e", "-a", "-is:16", input, "out.ads"}).status, 0);
  AdsContents ads = read_ads(path("out.ads"));
  EXPECT_EQ(ads.header.format, ADS_FORMAT_ADPCM);
  EXPECT_EQ(ads.header.channels, 2u);
  EXPECT_EQ(ads.header.sampling_rate, 48000u);
  EXPECT_EQ(ads.header.interleave_size, 16u);
  ASSERT_GE(ads.body.size(), 64u);
  // With 16 bytes per channel, one stereo unit is 32 bytes. The first unit is a zero block for
  // each channel, and bytes 32 to 47 are the first channel's next block, which must carry sound.
  // Hence the body needs at least two units, 64 bytes.
  EXPECT_EQ(Bytes(ads.body.begin(), ads.body.begin() + 32), Bytes(32, 0)); // both zero blocks
  EXPECT_NE(Bytes(ads.body.begin() + 32, ads.body.begin() + 48), Bytes(16, 0));
  Channels expected = sox_channels(input, 2);
  Channels decoded = adpcm_channels(ads);
  // ADPCM is lossy, so the decoded samples are held to a signal-to-noise ratio above 30 dB and not
  // to equality.
  for (std::size_t ch = 0; ch < 2; ++ch)
    EXPECT_GT(snr_db(expected[ch], decoded[ch]), 30.0) << ch;
}

TEST_F(EncodeFiles, AiffInputIsBigEndianSigned) {
  const std::string input = media_path("tone_44k_stereo.aiff");
  ASSERT_EQ(kelmux({"e", input, "out.ads"}).status, 0);
  AdsContents ads = read_ads(path("out.ads"));
  Channels expected = sox_channels(input, 2);
  Channels got = pcm_channels(ads);
  // PCM output must match sample for sample. The comparison covers the length of the expected
  // channel, so padding at the end of the output is ignored.
  for (std::size_t ch = 0; ch < 2; ++ch)
    EXPECT_TRUE(std::equal(expected[ch].begin(), expected[ch].end(), got[ch].begin())) << ch;
}

} // namespace
