// The ADS encode job: PCM and ADPCM bodies on hand-built input, the block
// stream adapter, progress and cancellation, temporary files, and real sound
// made by sox checked against sox's own conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/audio/adpcm_block_stream.h"
#include "engine/audio/ads_encoder.h"
#include "engine/error_text.h"
#include "tests/audio/audio_files.h"
#include "tests/support/files.h"
#include "tests/support/test_sink.h"

namespace {

using JobEdit = std::function<void(AdsEncoder*)>;

// Selects which attach call encode() makes, and so whether the sample description comes from a
// header or has to come from the setup step.
enum class Input { wave, aiff, raw };

// One result per stage of a job. Each starts at 0, which is also the success value, so after a
// failed create the other three still read 0 and say nothing about their stages.
struct RunResult {
  EngineResult create = 0;
  EngineResult attach = 0;
  EngineResult run = 0;
  EngineResult release = 0;
};

// Runs one whole job, temporary files going to TMPDIR = tmp.
RunResult encode(const std::string& in, Input kind, int adpcm, const std::string& out,
                 const JobEdit& setup = {}, const std::string& tmp = {}) {
  // Made even when the caller passes tmp. It then stays empty, so the leftover check below covers
  // the default folder alone, and a test with its own folder has to look into that one itself.
  ScratchDir own_tmp;
  // The environment belongs to the whole process, so the variable has to be set before the job
  // makes its temporary files and is removed again once the job is released.
  setenv("TMPDIR", (tmp.empty() ? own_tmp.path() : tmp).c_str(), 1);
  RunResult r;
  AdsEncoder* encoder = nullptr;
  // The 1 lets the job replace an existing output, so one test can encode to the same name several
  // times.
  r.create = ads_encoder_create(out.c_str(), 1, adpcm, &encoder);
  if (r.create < 0)
    return r;
  // The result is recorded but does not end the job: setup, run and release still follow, which
  // lets tests see how a job with a failed attach behaves.
  r.attach = kind == Input::wave   ? ads_encoder_attach_wave(encoder, in.c_str())
             : kind == Input::aiff ? ads_encoder_attach_aiff(encoder, in.c_str())
                                   : ads_encoder_attach_raw(encoder, in.c_str());
  // Runs after the attach so that its values replace what the attach stored, and before the run
  // that uses them. An empty JobEdit converts to false and is skipped.
  if (setup)
    setup(encoder);
  r.run = ads_encoder_run(encoder);
  r.release = ads_encoder_release(encoder);
  // Checked after the release, so files removed by either the run or the release count as removed.
  EXPECT_TRUE(own_tmp.list().empty()) << "a temporary file remained";
  unsetenv("TMPDIR");
  return r;
}

// Describes a headerless input. Stereo is set even for mono because a new job starts out as
// stereo. Byte order is not covered: a big-endian input sets that field on top.
JobEdit raw_format(int stereo, std::uint32_t rate, int eight_bit = 0, int unsigned_samples = 0) {
  // Captures by copy because the returned function outlives this call's parameters.
  return [=](AdsEncoder* e) {
    e->sample.stereo = stereo;
    e->sample.sample_rate = rate;
    e->sample.eight_bit = eight_bit;
    e->sample.unsigned_samples = unsigned_samples;
  };
}

// A straight line of samples, each differing from its neighbours, so a lost or swapped sample
// shows. The sum is worked out as int and cut to 16 bits, so long ramps wrap: sample 1124 of a
// ramp from -3000 by 97 is 106028, stored as -25044.
std::vector<std::int16_t> ramp(std::size_t n, int start, int step) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<std::int16_t>(start + step * static_cast<int>(i));
  return s;
}

// The block stream the encoder is expected to give for samples of one channel.
Bytes expected_block_stream(const std::vector<std::int16_t>& samples) {
  // The stream opens with a block of 16 zero bytes, ahead of the first encoded group. For 30
  // samples the whole is 1 zero block, 2 data blocks and 1 closing block, 64 bytes. Without
  // samples this gives two blocks, while a block stream finished without samples gives the closing
  // block alone.
  Bytes out(16, 0);
  // Carried from block to block, so the groups have to be encoded in order and each channel needs
  // a state of its own.
  AdpcmEncoderState state{};
  for (std::size_t at = 0; at < samples.size(); at += 28) {
    // Cleared anew for each group, so a short last group is filled up with zeros and not with
    // samples of the group before.
    std::int16_t group[28] = {};
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at),
                std::min<std::size_t>(28, samples.size() - at), group);
    std::uint8_t block[16];
    // Only the last data block gets flag 0x01. With 56 samples the group at 0 gives 28 >= 56,
    // false, and the group at 28 gives 56 >= 56, true, so an exact multiple of 28 adds no empty
    // group.
    adpcm_encode_block(group, 1, &state, at + 28 >= samples.size() ? 0x01 : 0x00, block);
    out.insert(out.end(), block, block + 16);
  }
  out.insert(out.end(), adpcm_terminator_block, adpcm_terminator_block + 16);
  return out;
}

// Gives each test a folder of its own and a cleared sink. Test inputs live in the same folder as
// the output, which is why their names matter to outputs().
class AdsEncoderTest : public testing::Test {
protected:
  // The sink is shared by all tests in the process, and its captions, polls and error text would
  // otherwise carry over from the test before. Several encodes within one test still add up.
  void SetUp() override { test_sink_reset(); }
  std::string path(const std::string& name) const { return dir_.file(name); }
  // The folder's names other than the inputs: a job that failed leaves none.
  std::vector<std::string> outputs() const {
    // Works by exclusion: an input whose name does not begin with "in", "empty" or "bad" would be
    // counted as an output. A leftover under any other name is caught, not just out.ads.
    std::vector<std::string> names;
    for (const std::string& name : dir_.list())
      if (!name.starts_with("in") && !name.starts_with("empty") && !name.starts_with("bad"))
        names.push_back(name);
    return names;
  }
  ScratchDir dir_;
};

// 500 samples are 1000 bytes, which take two units of 512, so the body is 1024 bytes or 512
// samples, the last 12 of them zero.
TEST_F(AdsEncoderTest, MonoPcmFillsLastUnitWithZeros) {
  std::vector<std::int16_t> samples = ramp(500, -250, 7);
  write_bytes(path("in.raw"), pcm_bytes(samples));
  RunResult r = encode(path("in.raw"), Input::raw, 0, path("out.ads"), raw_format(0, 44100));
  EXPECT_EQ(r.run, 0);
  EXPECT_EQ(r.release, 0);
  AdsContents ads = read_ads(path("out.ads"));
  EXPECT_EQ(ads.header.format, ADS_FORMAT_PCM);
  EXPECT_EQ(ads.header.sampling_rate, 44100u);
  EXPECT_EQ(ads.header.channels, 1u);
  EXPECT_EQ(ads.header.interleave_size, 512u);
  EXPECT_EQ(ads.header.loop_start, kAdsNoLoop);
  EXPECT_EQ(ads.header.loop_end, kAdsNoLoop);
  EXPECT_EQ(ads.header.body_size, 1024u);
  samples.resize(512, 0);
  EXPECT_EQ(pcm_channels(ads)[0], samples);
  EXPECT_EQ(test_sink().captions, std::vector<std::string>{"processing 16 bit PCM..."});
  // Progress is counted in input bytes, so it ends at 1000 and not at the 1024 bytes written.
  EXPECT_EQ(test_sink().last_current, 1000u);
  EXPECT_EQ(test_sink().last_total, 1000u);
  // One poll for each unit.
  EXPECT_EQ(test_sink().polls, 2);
  EXPECT_EQ(test_sink().ends, 1);
}

// 300 frames at 256 frames a unit need two units of 2 x 512 bytes, 2048 in all. The second holds
// 44 frames and then zeros.
TEST_F(AdsEncoderTest, StereoPcmUnitsHoldLeftThenRight) {
  std::vector<std::int16_t> frames;
  // Left counts up from 0 and right down from -1, so the two channels share no value and a mix-up
  // cannot pass.
  for (int i = 0; i < 300; ++i)
    frames.insert(frames.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i - 1)});
  write_bytes(path("in.raw"), pcm_bytes(frames));
  RunResult r = encode(path("in.raw"), Input::raw, 0, path("out.ads"), raw_format(1, 48000));
  ASSERT_EQ(r.run, 0);
  AdsContents ads = read_ads(path("out.ads"));
  ASSERT_EQ(ads.body.size(), 2048u);
  EXPECT_EQ(Bytes(ads.body.begin(), ads.body.begin() + 512), pcm_bytes(ramp(256, 0, 1)));
  EXPECT_EQ(Bytes(ads.body.begin() + 512, ads.body.begin() + 1024), pcm_bytes(ramp(256, -1, -1)));
  Channels ch = pcm_channels(ads);
  EXPECT_EQ(ch[0][299], 299);
  EXPECT_EQ(ch[1][299], -300);
  // Frame 300 is the first one past the input, inside the second unit's zero filling.
  EXPECT_EQ(ch[0][300], 0);
}

// Each input byte becomes a 16-bit sample, so 512 bytes of input fill a unit pair of 1024.
// Unsigned samples are centred on 0x80: 0 becomes (0 - 128) * 256 = -32768 and 255 becomes 127 *
// 256 = 32512.
TEST_F(AdsEncoderTest, EightBitUnsignedStereoReadsHalfAUnitAndWritesAWholeOne) {
  Bytes in;
  for (int i = 0; i < 256; ++i)
    in.insert(in.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i)});
  // Byte 513 is a left sample without its right one. It forces a second unit, where it lands as
  // left sample 256.
  in.push_back(0x80);
  write_bytes(path("in.raw"), in);
  RunResult r = encode(path("in.raw"), Input::raw, 0, path("out.ads"), raw_format(1, 22050, 1, 1));
  ASSERT_EQ(r.run, 0);
  AdsContents ads = read_ads(path("out.ads"));
  EXPECT_EQ(ads.header.body_size, 2048u); // 513 bytes in: one full unit and one short one
  Channels ch = pcm_channels(ads);
  EXPECT_EQ(ch[0][0], -32768);
  EXPECT_EQ(ch[1][0], 32512);
  EXPECT_EQ(ch[0][128], 0);
  EXPECT_EQ(ch[0][256], 0); // the lone last byte 0x80 is 0
  EXPECT_EQ(test_sink().captions, std::vector<std::string>{"processing 8 bit PCM..."});
  EXPECT_EQ(test_sink().polls, 2);
}

// A mono job and the body size it has to give, counted by hand so that the test does not lean on
// the encoder's own arithmetic.
struct AdpcmMonoCase {
  const char* name;
  std::size_t samples;
  std::uint32_t interleave;
  // Blocks times 16, rounded up to whole units. For 1125 samples: 41 groups and 2 more blocks are
  // 43 blocks or 688 bytes, and units of 64 bring that to 704.
  std::size_t body;
};

// Takes the parameter interface beside the fixture because AdsEncoderTest already derives from
// testing::Test, which TestWithParam would bring in a second time.
class AdpcmMonoBody : public AdsEncoderTest, public testing::WithParamInterface<AdpcmMonoCase> {};

TEST_P(AdpcmMonoBody, IsZeroBlockDataBlocksAndClosingBlock) {
  const AdpcmMonoCase& c = GetParam();
  std::vector<std::int16_t> samples = ramp(c.samples, -3000, 97);
  write_bytes(path("in.raw"), pcm_bytes(samples));
  // Capturing by reference is enough here, since encode() calls the function before this test
  // returns.
  JobEdit setup = [&](AdsEncoder* e) {
    raw_format(0, 32000)(e);
    e->interleave_size = c.interleave;
  };
  RunResult r = encode(path("in.raw"), Input::raw, 1, path("out.ads"), setup);
  ASSERT_EQ(r.run, 0);
  AdsContents ads = read_ads(path("out.ads"));
  EXPECT_EQ(ads.header.format, ADS_FORMAT_ADPCM);
  EXPECT_EQ(ads.header.interleave_size, c.interleave);
  ASSERT_EQ(ads.body.size(), c.body);
  Bytes stream = expected_block_stream(samples);
  // The encoder fills the last unit with zeros after the closing block, so the expected stream is
  // stretched the same way before the comparison.
  stream.resize(c.body, 0);
  EXPECT_EQ(ads.body, stream);
  EXPECT_EQ(test_sink().captions, (std::vector<std::string>{"encode ADPCM...", "interleaving..."}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AdpcmMonoBody,
                         testing::Values(AdpcmMonoCase{"TwoFullBlocks", 56, 32, 64},
                                         AdpcmMonoCase{"TwoFullBlocksWideUnit", 56, 512, 512},
                                         AdpcmMonoCase{"ShortLastGroup", 30, 16, 64},
                                         AdpcmMonoCase{"ManyBlocks", 28 * 40 + 5, 64, 704}),
                         [](const auto& info) { return std::string(info.param.name); });

// 100 samples per channel make 4 groups, so with the zero and closing blocks each channel has 96
// bytes, exactly three units of 32 and no filling.
TEST_F(AdsEncoderTest, StereoAdpcmEncodesEachChannelThenInterleaves) {
  std::vector<std::int16_t> left = ramp(100, 500, 40), right = ramp(100, -200, -13), frames;
  for (std::size_t i = 0; i < 100; ++i)
    frames.insert(frames.end(), {left[i], right[i]});
  write_bytes(path("in.raw"), pcm_bytes(frames));
  RunResult r = encode(path("in.raw"), Input::raw, 1, path("out.ads"), raw_format(1, 48000));
  ASSERT_EQ(r.run, 0);
  EXPECT_EQ(test_sink().captions,
            (std::vector<std::string>{"encode ADPCM channel = 0", "encode ADPCM channel = 1",
                                      "interleaving..."}));
  AdsContents ads = read_ads(path("out.ads"));
  // Each channel is expected to be encoded from a fresh state, as if it were a mono sound of its
  // own.
  Bytes l = expected_block_stream(left), rr = expected_block_stream(right);
  ASSERT_EQ(ads.body.size(), 2 * l.size()); // 6 blocks per channel, 3 units of 32
  // The first unit: channel 0's zero block and first block, then channel 1's.
  EXPECT_EQ(Bytes(ads.body.begin(), ads.body.begin() + 32), Bytes(l.begin(), l.begin() + 32));
  EXPECT_EQ(Bytes(ads.body.begin() + 32, ads.body.begin() + 64),
            Bytes(rr.begin(), rr.begin() + 32));
  // Block equality alone would also hold if encoder and expectation shared a wrong codec, so the
  // decoded sound is compared with the input too.
  Channels decoded = adpcm_channels(ads);
  EXPECT_GT(snr_db(left, decoded[0]), 20.0);
  EXPECT_GT(snr_db(right, decoded[1]), 20.0);
}

TEST_F(AdsEncoderTest, AdpcmOfWaveDeclaringMoreDataThanPresent) {
  std::vector<std::int16_t> samples = ramp(40, 100, 300);
  Bytes file =
      wav_file({chunk("fmt ", wav_format(1, 1, 8000, 16)), chunk("data", pcm_bytes(samples))});
  // Offset 40 is the data chunk's little-endian size: 12 bytes of RIFF header, 24 of format chunk
  // and 4 of "data" come first. 00 10 reads as 0x1000.
  file[40] = 0x00, file[41] = 0x10; // 4096 bytes declared, 80 present
  write_bytes(path("in.wav"), file);
  RunResult r = encode(path("in.wav"), Input::wave, 1, path("out.ads"));
  ASSERT_EQ(r.run, 0);
  AdsContents ads = read_ads(path("out.ads"));
  // The 80 bytes present are 2 groups, hence 4 blocks or 64 bytes, two full units of 32, so no
  // filling is needed. The end flag has to sit on the second group, where the real data stops.
  Bytes stream = expected_block_stream(samples);
  EXPECT_EQ(ads.body, stream);
}

TEST_F(AdsEncoderTest, CancelDuringInterleavingLeavesNoOutputNorTemporaryFiles) {
  // 560 samples are 280 stereo frames, 10 groups per channel. Polls 1 to 20 belong to the two
  // channel passes and 21 is the first interleaved unit, so a change in block or poll counts moves
  // the abort point below.
  std::vector<std::int16_t> frames = ramp(2 * 28 * 10, 0, 11);
  write_bytes(path("in.raw"), pcm_bytes(frames));
  // 10 polls per channel pass, then the interleave step: abort on its second unit.
  test_sink().abort_at_poll = 22;
  ScratchDir tmp;
  RunResult r =
      encode(path("in.raw"), Input::raw, 1, path("out.ads"), raw_format(1, 48000), tmp.path());
  EXPECT_EQ(r.run, ERR_ABORTED);
  // Cancelling is the run's result; the release afterwards still succeeds.
  EXPECT_EQ(r.release, 0);
  EXPECT_TRUE(tmp.list().empty());
  EXPECT_EQ(test_sink().captions.back(), "interleaving...");
  // A cancelled step still has to close the progress display it opened.
  EXPECT_EQ(test_sink().begins, test_sink().ends);
  EXPECT_EQ(outputs(), std::vector<std::string>{});
}

TEST_F(AdsEncoderTest, CancelDuringChannelPassRemovesTemporaryFiles) {
  write_bytes(path("in.raw"), pcm_bytes(ramp(2 * 28 * 10, 0, 11)));
  // Channel 0 takes polls 1 to 10, so 13 is the third block of channel 1, when the first channel's
  // pass is already complete.
  test_sink().abort_at_poll = 13; // in channel 1's pass
  ScratchDir tmp;
  RunResult r =
      encode(path("in.raw"), Input::raw, 1, path("out.ads"), raw_format(1, 48000), tmp.path());
  EXPECT_EQ(r.run, ERR_ABORTED);
  EXPECT_TRUE(tmp.list().empty());
  EXPECT_EQ(test_sink().captions.back(), "encode ADPCM channel = 1");
  EXPECT_EQ(test_sink().begins, test_sink().ends);
  EXPECT_EQ(outputs(), std::vector<std::string>{});
}

// The input is there and readable, so the missing-file result can only stem from the temporary
// folder, which is never created.
TEST_F(AdsEncoderTest, TemporaryFileFailureEndsTheJobWithAResult) {
  write_bytes(path("in.raw"), pcm_bytes(ramp(100, 0, 1)));
  RunResult r = encode(path("in.raw"), Input::raw, 1, path("out.ads"), raw_format(0, 8000),
                       path("no-such-folder"));
  EXPECT_EQ(r.run, ERR_FILE_NOT_EXIST);
  EXPECT_EQ(outputs(), std::vector<std::string>{});
}

TEST_F(AdsEncoderTest, RefusedJobsLeaveNoOutput) {
  write_bytes(path("in.raw"), pcm_bytes(ramp(100, 0, 1)));
  write_bytes(path("empty.raw"), {});
  write_bytes(path("empty.wav"),
              wav_file({chunk("fmt ", wav_format(1, 1, 8000, 16)), chunk("data", {})}));
  // The same layout as above, with the low byte of the data size at offset 40 changed, so the
  // header claims sound that the file does not hold.
  Bytes claims = wav_file({chunk("fmt ", wav_format(1, 2, 8000, 16)), chunk("data", {})});
  claims[40] = 0x40; // 64 bytes declared, none present: the data runs to the end of the file
  write_bytes(path("empty_claims.wav"), claims);
  const struct {
    const char* in;
    Input kind;
    JobEdit setup;
  } cases[] = {
      {"in.raw", Input::raw, {}},                     // no sampling rate
      {"empty.raw", Input::raw, raw_format(1, 8000)}, // no data
      {"empty.wav", Input::wave, {}},
      {"empty_claims.wav", Input::wave, {}},
      {"in.raw", Input::raw, [](AdsEncoder* e) { raw_format(1, 8000)(e), e->interleave_size = 0; }},
  };
  // The refusal is expected from the run and not from create or attach, and out.ads must not
  // appear even for a moment's failure. All five jobs share one sink without a reset.
  for (const auto& c : cases) {
    RunResult r = encode(path(c.in), c.kind, 0, path("out.ads"), c.setup);
    EXPECT_EQ(r.run, ERR_INVALID_PARAMETER) << c.in;
    EXPECT_EQ(outputs(), std::vector<std::string>{}) << c.in;
  }
  // No caption from any of the jobs: the parameters are refused before a progress step begins.
  EXPECT_TRUE(test_sink().captions.empty());
}

TEST_F(AdsEncoderTest, AttachTakesTheSampleDescriptionFromTheHeader) {
  const struct {
    const char* name;
    Input kind;
    std::uint16_t tag; // WAV format tag; AIFF: 3 makes an AIFF-C 'fl32' file
    std::uint16_t channels;
    std::uint16_t bits;
    // The values expected after the attach. wide_bytes is the size of one sample when it is wider
    // than 16 bits (3, 4 or 8) and 0 otherwise, which includes 12-bit sound.
    int eight_bit, stereo, unsigned_samples, big_endian, wide_bytes;
    const char* refusal; // the cause of a refused header, else null
  } cases[] = {
      {"wav8", Input::wave, 1, 1, 8, 1, 0, 1, 0, 0, nullptr},
      {"wav16", Input::wave, 1, 2, 16, 0, 1, 0, 0, 0, nullptr},
      {"wav12", Input::wave, 1, 2, 12, 0, 1, 0, 0, 0, nullptr},
      {"wav24", Input::wave, 1, 2, 24, 0, 1, 0, 0, 3, nullptr},
      {"wav32", Input::wave, 1, 1, 32, 0, 0, 0, 0, 4, nullptr},
      {"wavfloat", Input::wave, 3, 1, 32, 0, 0, 0, 0, 4, nullptr},
      {"wavdouble", Input::wave, 3, 1, 64, 0, 0, 0, 0, 8, nullptr},
      {"aiff8", Input::aiff, 1, 2, 8, 1, 1, 0, 1, 0, nullptr},
      {"aiff16", Input::aiff, 1, 1, 16, 0, 0, 0, 1, 0, nullptr},
      {"aiff24", Input::aiff, 1, 1, 24, 0, 0, 0, 1, 3, nullptr},
      {"aifcfloat", Input::aiff, 3, 2, 32, 0, 1, 0, 1, 4, nullptr},
      {"wav4ch", Input::wave, 1, 4, 16, 0, 0, 0, 0, 0,
       "the file has 4 channels: only mono and stereo sound is read"},
      {"aiff3ch", Input::aiff, 1, 3, 16, 0, 0, 0, 0, 0,
       "the file has 3 channels: only mono and stereo sound is read"},
      {"wav48", Input::wave, 1, 1, 48, 0, 0, 0, 0, 0,
       "48-bit integer samples are not read: 8 to 32-bit integer and 32 or 64-bit float samples "
       "are"},
      {"wavfloat16", Input::wave, 3, 1, 16, 0, 0, 0, 0, 0,
       "16-bit float samples are not read: 8 to 32-bit integer and 32 or 64-bit float samples "
       "are"},
  };
  for (const auto& c : cases) {
    // Eight bytes hold one 64-bit float sample, the widest case, and at least one whole frame of
    // each accepted layout, so every accepted file can also be run.
    const Bytes data(8, 0x80);
    // Built for every case but written only for the AIFF-C one. Its frame count is 0, yet
    // input_size is expected to be 8, so the size must come from the sound data chunk.
    Bytes comm;
    put_be(comm, c.channels, 2);
    put_be(comm, 0, 4);
    put_be(comm, c.bits, 2);
    put_bytes(comm, extended_rate(8000));
    put_text(comm, "fl32");
    // An empty compression name: a length byte of 0 and a pad byte that keeps the chunk even.
    comm.insert(comm.end(), {0, 0});
    write_bytes(
        path("in"),
        c.kind == Input::wave
            ? wav_file(
                  {chunk("fmt ", wav_format(c.tag, c.channels, 8000, c.bits)), chunk("data", data)})
        : c.tag == 3
            ? form_file("FORM", "AIFC", {chunk("COMM", comm, true), aiff_ssnd(0, data)}, true)
            : aiff_file({aiff_comm(c.channels, c.bits, extended_rate(8000)), aiff_ssnd(0, data)}));
    AdsEncoder* encoder = nullptr;
    ASSERT_EQ(ads_encoder_create(path("out.ads").c_str(), 1, 0, &encoder), 0);
    const EngineResult attach = c.kind == Input::wave
                                    ? ads_encoder_attach_wave(encoder, path("in").c_str())
                                    : ads_encoder_attach_aiff(encoder, path("in").c_str());
    if (c.refusal != nullptr) {
      EXPECT_EQ(attach, ERR_INVALID_AUDIO_FORMAT) << c.name;
      ads_encoder_release(encoder);
      // The reason recorded by the attach has to outlive the job: it is read after the release,
      // and the sink is cleared so that it holds this one report.
      test_sink_reset();
      report_file_result("in", attach);
      EXPECT_EQ(test_sink().errors,
                std::string("file name: in\ninvalid audio format\n") + c.refusal + "\n")
          << c.name;
      continue;
    }
    EXPECT_EQ(attach, 0) << c.name;
    EXPECT_EQ(encoder->sample.eight_bit, c.eight_bit) << c.name;
    EXPECT_EQ(encoder->sample.stereo, c.stereo) << c.name;
    EXPECT_EQ(encoder->sample.unsigned_samples, c.unsigned_samples) << c.name;
    EXPECT_EQ(encoder->sample.big_endian, c.big_endian) << c.name;
    EXPECT_EQ(encoder->sample.wide_bytes, c.wide_bytes) << c.name;
    EXPECT_EQ(encoder->sample.float_samples, c.tag == 3) << c.name;
    EXPECT_EQ(encoder->sample.sample_rate, 8000u) << c.name;
    // Counted in bytes, whatever the sample width or channel count.
    EXPECT_EQ(encoder->input_size, 8u) << c.name;
    ASSERT_EQ(ads_encoder_run(encoder), 0);
    ads_encoder_release(encoder);
    // The byte 0x80 is 0 as unsigned 8-bit WAV data and -32768 as signed AIFF data.
    if (c.eight_bit) {
      const std::int16_t first = pcm_channels(read_ads(path("out.ads")))[0][0];
      EXPECT_EQ(first, c.kind == Input::wave ? 0 : -32768) << c.name;
    }
  }
}

// A failed attach must leave a job that can still be run, with a refusal, and released. Sixty-four
// 'x' bytes have no RIFF mark, which gives a different result than a file that is not there.
TEST_F(AdsEncoderTest, FailedAttachKeepsSourceForRelease) {
  write_bytes(path("bad.wav"), Bytes(64, 'x'));
  RunResult r = encode(path("bad.wav"), Input::wave, 0, path("out.ads"));
  EXPECT_EQ(r.attach, ERR_INVALID_WAVE_FILE);
  EXPECT_EQ(r.run, ERR_INVALID_PARAMETER);
  EXPECT_EQ(outputs(), std::vector<std::string>{});
  r = encode(path("missing.wav"), Input::wave, 0, path("out.ads"));
  EXPECT_EQ(r.attach, ERR_FILE_NOT_EXIST);
}

TEST_F(AdsEncoderTest, CreateRefusesExistingOutputWithoutOverwrite) {
  write_bytes(path("out.ads"), {1, 2, 3});
  // Starts as a non-null value so that the check below proves create sets the pointer to null when
  // it refuses.
  AdsEncoder* encoder = reinterpret_cast<AdsEncoder*>(1);
  EXPECT_EQ(ads_encoder_create(path("out.ads").c_str(), 0, 0, &encoder), ERR_FILE_ALREADY_EXIST);
  EXPECT_EQ(encoder, nullptr);
  EXPECT_EQ(read_bytes(path("out.ads")), (Bytes{1, 2, 3}));
  ASSERT_EQ(ads_encoder_create(path("out.ads").c_str(), 1, 1, &encoder), 0);
  // The defaults of an ADPCM job: units of 32 bytes, two channels. A PCM job starts with units of
  // 512.
  EXPECT_EQ(encoder->interleave_size, 32u);
  EXPECT_EQ(encoder->sample.stereo, 1);
  // The job writes beside the file, which a release without a run leaves.
  EXPECT_EQ(read_bytes(path("out.ads")), (Bytes{1, 2, 3}));
  EXPECT_EQ(ads_encoder_release(encoder), 0);
  EXPECT_EQ(outputs(), std::vector<std::string>{"out.ads"});
  EXPECT_EQ(read_bytes(path("out.ads")), (Bytes{1, 2, 3}));
}

// Collects the blocks a stream hands on; fails on the block numbered fail_at.
struct Collected {
  std::vector<Bytes> blocks;
  // Counted from 0. The default is a number no test reaches, so nothing fails unless asked to.
  std::size_t fail_at = SIZE_MAX;
};

EngineResult collect(void* user, const std::uint8_t* block, std::size_t size) {
  auto* c = static_cast<Collected*>(user);
  // The number of blocks kept so far is the index of the one arriving, so the test comes before
  // the block is stored and a refused block is not kept.
  if (c->blocks.size() == c->fail_at)
    return ERR_DISK_FULL;
  // Copies the bytes, so the collected blocks do not depend on the stream's buffer after the call.
  c->blocks.emplace_back(block, block + size);
  return 0;
}

// The data block that ends the sound needs its flag, but a put cannot know whether more samples
// follow, so the stream keeps back the newest full group until the next one or the finish.
TEST(AdpcmBlockStream, HoldsTheLastBlockForItsFlagAcrossUnevenPuts) {
  Collected got;
  AdpcmBlockStreamParams params{sizeof params, &got, collect};
  AdpcmBlockStream* stream = nullptr;
  ASSERT_EQ(adpcm_block_stream_create(&params, &stream), 0);
  std::vector<std::int16_t> samples = ramp(84, -1000, 25);
  // Puts of 5, 23, 30 and 26 samples: exactly three groups of 28.
  std::size_t at = 0;
  // 5 and 23 complete a group across two puts, 30 gives a group and 2 left over, and 26 fills
  // those up to 28.
  for (std::size_t n : {5, 23, 30, 26}) {
    ASSERT_EQ(adpcm_block_stream_put(stream, samples.data() + at, n), 0);
    at += n;
  }
  EXPECT_EQ(got.blocks.size(), 3u); // zero block, two blocks; the third is held
  ASSERT_EQ(adpcm_block_stream_finish(stream), 0);
  adpcm_block_stream_free(stream);
  Bytes all;
  for (const Bytes& b : got.blocks)
    all.insert(all.end(), b.begin(), b.end());
  EXPECT_EQ(all, expected_block_stream(samples));
}

TEST(AdpcmBlockStream, RefusesBadParametersAndPassesSinkFailures) {
  Collected got;
  AdpcmBlockStream* stream = reinterpret_cast<AdpcmBlockStream*>(1);
  // The first field has to hold the size of the struct itself; any other number is refused before
  // a stream is made.
  AdpcmBlockStreamParams wrong_size{12, &got, collect};
  EXPECT_EQ(adpcm_block_stream_create(&wrong_size, &stream), ERR_INVALID_PARAMETER);
  EXPECT_EQ(stream, nullptr);
  AdpcmBlockStreamParams no_sink{sizeof(AdpcmBlockStreamParams), &got, nullptr};
  EXPECT_EQ(adpcm_block_stream_create(&no_sink, &stream), ERR_INVALID_PARAMETER);

  // The zero block and the first data block pass, and the third call fails. Four groups make that
  // call happen inside the put, which has to return the sink's own result unchanged.
  got.fail_at = 2;
  AdpcmBlockStreamParams params{sizeof params, &got, collect};
  ASSERT_EQ(adpcm_block_stream_create(&params, &stream), 0);
  std::vector<std::int16_t> samples(28 * 4, 5);
  EXPECT_EQ(adpcm_block_stream_put(stream, samples.data(), samples.size()), ERR_DISK_FULL);
  // A stream whose sink failed is freed without a finish.
  adpcm_block_stream_free(stream);
}

// The zero block is handed on only once there are samples, so an empty stream does not start with
// one.
TEST(AdpcmBlockStream, FinishWithoutSamplesGivesOnlyTheClosingBlock) {
  Collected got;
  AdpcmBlockStreamParams params{sizeof params, &got, collect};
  AdpcmBlockStream* stream = nullptr;
  ASSERT_EQ(adpcm_block_stream_create(&params, &stream), 0);
  ASSERT_EQ(adpcm_block_stream_finish(stream), 0);
  adpcm_block_stream_free(stream);
  ASSERT_EQ(got.blocks.size(), 1u);
  EXPECT_EQ(got.blocks[0], Bytes(adpcm_terminator_block, adpcm_terminator_block + 16));
}

// Real sound: PCM bodies sample by sample against sox's conversion of the input.
struct PcmMediaCase {
  const char* name;
  const char* media;
  Input kind;
  std::size_t channels;
  std::vector<std::string> sox_type; // how sox must read a raw input
  // Needed for raw inputs, which have no header. It has to state the same format as sox_type, or
  // the two conversions would read the bytes differently.
  JobEdit setup;
};

class PcmFromMedia : public AdsEncoderTest, public testing::WithParamInterface<PcmMediaCase> {};

TEST_P(PcmFromMedia, BodyMatchesSoxConversion) {
  const PcmMediaCase& c = GetParam();
  RunResult r = encode(media_path(c.media), c.kind, 0, path("out.ads"), c.setup);
  ASSERT_EQ(r.attach, 0);
  ASSERT_EQ(r.run, 0);
  AdsContents ads = read_ads(path("out.ads"));
  ASSERT_EQ(ads.header.channels, c.channels);
  Channels expected = sox_channels(media_path(c.media), c.channels, c.sox_type);
  Channels got = pcm_channels(ads);
  for (std::size_t ch = 0; ch < c.channels; ++ch) {
    // Comes first because std::equal below reads as many samples from the body as sox gave. A unit
    // holds 256 samples per channel, so the filling is at most 255.
    ASSERT_GE(got[ch].size(), expected[ch].size());
    ASSERT_LT(got[ch].size() - expected[ch].size(), 256u);
    EXPECT_TRUE(std::equal(expected[ch].begin(), expected[ch].end(), got[ch].begin()))
        << "channel " << ch;
    EXPECT_TRUE(std::all_of(got[ch].begin() + static_cast<std::ptrdiff_t>(expected[ch].size()),
                            got[ch].end(), [](std::int16_t s) { return s == 0; }));
  }
}

const std::vector<std::string> kRawStereo16k = {"-r", "16000", "-c", "2"};

INSTANTIATE_TEST_SUITE_P(
    Media, PcmFromMedia,
    testing::Values(
        PcmMediaCase{"WavU8Mono", "tone_8k_mono_u8.wav", Input::wave, 1, {}, {}},
        PcmMediaCase{"WavU8Stereo", "tone_11k_stereo_u8.wav", Input::wave, 2, {}, {}},
        PcmMediaCase{"Wav16Mono", "sweep_32k_mono.wav", Input::wave, 1, {}, {}},
        PcmMediaCase{"Wav16StereoOddChunks", "odd_chunks_16k_stereo.wav", Input::wave, 2, {}, {}},
        PcmMediaCase{"Aiff16Stereo", "tone_44k_stereo.aiff", Input::aiff, 2, {}, {}},
        PcmMediaCase{"AiffS8Mono", "tone_22k_mono_s8.aiff", Input::aiff, 1, {}, {}},
        PcmMediaCase{
            "RawS16Le",
            "plain_16k_stereo_s16le.raw",
            Input::raw,
            2,
            {"-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-r", "16000", "-c", "2"},
            raw_format(1, 16000)},
        PcmMediaCase{
            "RawU16Be",
            "plain_16k_stereo_u16be.raw",
            Input::raw,
            2,
            {"-t", "raw", "-e", "unsigned-integer", "-b", "16", "-B", "-r", "16000", "-c", "2"},
            [](AdsEncoder* e) {
              // Sets the common fields first and then byte order, which raw_format() leaves alone.
              raw_format(1, 16000, 0, 1)(e);
              e->sample.big_endian = 1;
            }},
        PcmMediaCase{"RawS8",
                     "plain_16k_stereo_s8.raw",
                     Input::raw,
                     2,
                     {"-t", "raw", "-e", "signed-integer", "-b", "8", "-r", "16000", "-c", "2"},
                     raw_format(1, 16000, 1, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// Real sound through ADPCM: decoded with the codec and held to a floor.
struct AdpcmMediaCase {
  const char* name;
  const char* media;
  // The signal-to-noise ratio in decibels that each channel must exceed. It differs by sound, with
  // noise having the lowest floor.
  double floor_db;
};

class AdpcmFromMedia : public AdsEncoderTest, public testing::WithParamInterface<AdpcmMediaCase> {};

TEST_P(AdpcmFromMedia, DecodedBodyKeepsSignalToNoiseFloor) {
  const AdpcmMediaCase& c = GetParam();
  RunResult r = encode(media_path(c.media), Input::wave, 1, path("out.ads"));
  ASSERT_EQ(r.run, 0);
  AdsContents ads = read_ads(path("out.ads"));
  ASSERT_EQ(ads.header.channels, 2u);
  Channels expected = sox_channels(media_path(c.media), 2);
  // ADPCM loses detail, so the samples cannot be compared one by one as for PCM; length and noise
  // are checked instead. 100 samples, for instance, must decode to (100 + 27) / 28 * 28 = 112.
  Channels decoded = adpcm_channels(ads);
  for (std::size_t ch = 0; ch < 2; ++ch) {
    // One block per 28 samples, the last group filled up with zeros.
    EXPECT_EQ(decoded[ch].size(), (expected[ch].size() + 27) / 28 * 28);
    EXPECT_GT(snr_db(expected[ch], decoded[ch]), c.floor_db) << "channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(Media, AdpcmFromMedia,
                         testing::Values(AdpcmMediaCase{"Sweep", "adpcm_sweep.wav", 29.0},
                                         AdpcmMediaCase{"Noise", "adpcm_noise.wav", 20.5},
                                         AdpcmMediaCase{"Mix", "adpcm_mix.wav", 35.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
