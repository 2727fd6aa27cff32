// Sound as sox, ffmpeg and GStreamer write it by default
// (scripts/test_media/sound_layouts.sh) through both programs: kelmux e (PCM
// and ADPCM) and Wavory's conversion into WAV make of each file exactly what
// they make of sox -D's 16-bit WAV of it (float: within one step), and the
// files they refuse are refused by their message, leaving no output.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// Where expect_same_sound starts to compare the samples of an ADS file. The bytes before this
// offset must be equal even for float input, where samples may differ.
constexpr std::size_t kAdsHeaderBytes = 40;

// float_samples picks how strict the comparison is. When false, outputs must match the reference
// byte for byte; when true, 16-bit samples may be one step apart, and of ADPCM output only the
// size is compared.
struct LayoutCase {
  const char* file;
  bool float_samples;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.file; }

std::string layout_path(const char* file) { return media_path(std::string("layouts/") + file); }

// Passes no -o, so callers give each mode an output name of its own.
ProcessResult encode(const std::string& in, const std::string& out, bool adpcm) {
  std::vector<std::string> args{"e"};
  if (adpcm)
    args.push_back("-a");
  args.insert(args.end(), {in, out});
  return run_kelmux(args);
}

// Settings and runtime folders of Wavory's runs.
struct WavoryHome {
  // A member is built before the constructor's body runs, so the folder exists when runtime is
  // made in it. Runs given the same WavoryHome share their settings.
  ScratchDir dir;
  WavoryHome() {
    std::filesystem::create_directory(dir.file("runtime"));
    // Sets the mode to exactly 0700, whatever the umask left. Qt can warn on stderr about a
    // runtime folder open to others, and the refusal tests compare stderr word for word.
    std::filesystem::permissions(dir.file("runtime"), std::filesystem::perms::owner_all);
  }
};

// The offscreen platform lets Wavory run without a display. Both folders come from home, so the
// settings of the user running the tests play no part.
ProcessResult wavory(const WavoryHome& home, const std::string& in, const std::string& out) {
  return run_process({WAVORY_BIN, "-platform", "offscreen", in, out, "/OTWAVU"}, {},
                     {"XDG_CONFIG_HOME=" + home.dir.file("config"),
                      "XDG_RUNTIME_DIR=" + home.dir.file("runtime")});
}

// The part of Wavory's WAV output that the input decides: the header and the
// samples, without the LIST chunk after them (it holds the day of the run).
Bytes wav_header_and_samples(const Bytes& wav) {
  // The size field read below ends at byte 44, so a shorter file must not get there. ADD_FAILURE
  // is used because an ASSERT cannot leave a function that returns a value; the caller's
  // comparison still runs on what there is.
  if (wav.size() < 44) {
    ADD_FAILURE() << "a WAV output of " << wav.size() << " bytes";
    return wav;
  }
  // Bytes 40 to 43 hold the size of the sample data. With 1000 there, a file of 1100 bytes is kept
  // up to byte 1044. The min keeps the end inside the file when the size claims more than it
  // holds.
  const std::size_t end = std::min<std::size_t>(wav.size(), 44 + load_le32(&wav[40]));
  return Bytes(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(end));
}

// The same bytes, or for float input the same header and 16-bit samples
// that differ by at most one step.
void expect_same_sound(const Bytes& ours, const Bytes& reference, std::size_t header,
                       bool float_samples, const std::string& what) {
  // Float outputs of different sizes also go this way, and so fail with both sizes in the message.
  // Past this point both have the same size and hold a full header, which the iterators and the
  // loop below rely on.
  if (!float_samples || ours.size() != reference.size() || ours.size() < header) {
    EXPECT_TRUE(ours == reference)
        << what << ": " << ours.size() << " bytes, reference " << reference.size();
    return;
  }
  EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(header),
                         reference.begin()))
      << what << ": header";
  int worst = 0;
  // Samples are made signed before the subtraction: 0xFFFF against 0x0000 is -1 against 0, one
  // step, where unsigned values would be 65,535 apart. The difference is an int, so even -32768
  // against 32767 fits. The bound at + 1 keeps the two-byte load inside the data.
  for (std::size_t at = header; at + 1 < ours.size(); at += 2)
    worst = std::max(worst, std::abs(static_cast<std::int16_t>(load_le16(&ours[at])) -
                                     static_cast<std::int16_t>(load_le16(&reference[at]))));
  EXPECT_LE(worst, 1) << what;
}

class SoundLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SoundLayout, BothProgramsReadItAsSoxDoes) {
  const LayoutCase& c = GetParam();
  const std::string in = layout_path(c.file);
  if (!file_exists(in))
    GTEST_SKIP() << in << " was not made (its tool is not installed)";
  ScratchDir dir;
  const std::string reference = dir.file("reference.wav");
  // Without -D sox may add random dither when it reduces the sample size, and exact comparison
  // would fail. The type wavpcm asks for the plain PCM form of the WAV header.
  const ProcessResult sox = run_process({"sox", "-D", in, "-b", "16", "-t", "wavpcm", reference});
  ASSERT_EQ(sox.status, 0) << sox.err;

  // The reference goes through the same encoder as the original, so a difference in the outputs
  // comes from how the two inputs were read, not from the encoding. A failed ASSERT here ends the
  // whole test, including the Wavory part.
  for (const bool adpcm : {false, true}) {
    const char* what = adpcm ? "kelmux e -a" : "kelmux e";
    const std::string mode = adpcm ? "adpcm" : "pcm";
    const ProcessResult ours = encode(in, dir.file("ours_" + mode + ".ads"), adpcm);
    ASSERT_EQ(ours.status, 0) << what << ": " << ours.err;
    const ProcessResult theirs = encode(reference, dir.file("reference_" + mode + ".ads"), adpcm);
    ASSERT_EQ(theirs.status, 0) << what << ": " << theirs.err;
    const Bytes a = read_bytes(dir.file("ours_" + mode + ".ads"));
    const Bytes b = read_bytes(dir.file("reference_" + mode + ".ads"));
    if (adpcm && c.float_samples) // one step apart gives other blocks
      EXPECT_EQ(a.size(), b.size()) << what;
    else
      expect_same_sound(a, b, kAdsHeaderBytes, c.float_samples, what);
  }

  WavoryHome home;
  const ProcessResult ours = wavory(home, in, dir.file("ours.wav"));
  ASSERT_EQ(ours.status, 0) << ours.err;
  // The output is named apart from reference.wav, which is the input of this run. Both results are
  // trimmed before they are compared.
  const ProcessResult theirs = wavory(home, reference, dir.file("reference.wav.out"));
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  expect_same_sound(wav_header_and_samples(read_bytes(dir.file("ours.wav"))),
                    wav_header_and_samples(read_bytes(dir.file("reference.wav.out"))), 44,
                    c.float_samples, "wavory");
}

// The flag must fit the file: it is true for the f32 and f64 files alone. A float file marked
// false would have to match exactly, and an integer file marked true could be a step off
// unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Corpus, SoundLayout,
    testing::Values(
        // sox
        LayoutCase{"sox_u8_8k_mono.wav", false}, LayoutCase{"sox_s24_44k_stereo.wav", false},
        LayoutCase{"sox_s24_22k_stereo_wavpcm.wav", false},
        LayoutCase{"sox_s32_48k_mono.wav", false}, LayoutCase{"sox_f32_32k_stereo.wav", true},
        LayoutCase{"sox_f64_16k_mono.wav", true}, LayoutCase{"sox_s16_96k_stereo.wav", false},
        LayoutCase{"sox_s16_11k_stereo_piped.wav", false},
        LayoutCase{"sox_s16_44k_stereo.aiff", false}, LayoutCase{"sox_s24_48k_mono.aiff", false},
        LayoutCase{"sox_s8_22k_mono.aiff", false}, LayoutCase{"sox_s16_32k_stereo.aifc", false},
        LayoutCase{"sox_f32_44k_mono.aifc", true},
        // ffmpeg
        LayoutCase{"ffmpeg_s16_44k_stereo.wav", false},
        LayoutCase{"ffmpeg_s24_48k_stereo.wav", false},
        LayoutCase{"ffmpeg_s32_22k_mono.wav", false},
        LayoutCase{"ffmpeg_f32_44k_stereo_clipping.wav", true},
        LayoutCase{"ffmpeg_f64_8k_mono.wav", true}, LayoutCase{"ffmpeg_u8_11k_mono.wav", false},
        LayoutCase{"ffmpeg_s16_96k_stereo.wav", false},
        LayoutCase{"ffmpeg_s16_16k_mono_rf64.wav", false},
        LayoutCase{"ffmpeg_s16_32k_mono_bext.wav", false},
        LayoutCase{"ffmpeg_s16_22k_stereo_piped.wav", false},
        LayoutCase{"ffmpeg_s16_44k_stereo.aiff", false},
        LayoutCase{"ffmpeg_s24_32k_mono.aiff", false},
        LayoutCase{"ffmpeg_f32_48k_stereo.aiff", true},
        LayoutCase{"ffmpeg_f64_16k_mono.aiff", true},
        LayoutCase{"ffmpeg_s16_22k_stereo_sowt.aiff", false},
        // GStreamer
        LayoutCase{"gst_s16_44k_stereo.wav", false}, LayoutCase{"gst_s24_48k_stereo.wav", false},
        LayoutCase{"gst_s32_22k_mono.wav", false}, LayoutCase{"gst_f32_32k_stereo.wav", true},
        LayoutCase{"gst_f64_16k_mono.wav", true}, LayoutCase{"gst_u8_8k_mono.wav", false},
        LayoutCase{"gst_s16_44k_stereo.aiff", false}, LayoutCase{"gst_s24_22k_mono.aiff", false},
        // hand-built
        LayoutCase{"hand_chunks_around_fmt_and_data.wav", false},
        LayoutCase{"hand_data_past_the_end.wav", false}),
    [](const auto& info) {
      std::string name = info.param.file;
      // gtest takes only letters, digits and underscores in a name, and no name twice. The
      // extension stays in, since ffmpeg_s16_44k_stereo exists as both .wav and .aiff; they end in
      // _wav and _aiff. The cast is needed because isalnum is undefined for negative values.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      return name;
    });

// Six channels: both programs say how many there are and what they read.
TEST(SoundLayoutRefusal, MoreThanTwoChannelsAreRefusedWithTheCount) {
  for (const char* file : {"sox_s16_44k_6ch.wav", "ffmpeg_s16_44k_6ch.wav"}) {
    const std::string in = layout_path(file);
    ScratchDir dir;
    for (const bool adpcm : {false, true}) {
      const ProcessResult run = encode(in, dir.file(adpcm ? "adpcm.ads" : "pcm.ads"), adpcm);
      EXPECT_EQ(run.status, 255) << file;
      EXPECT_EQ(run.err, "file name: " + in +
                             "\ninvalid audio format\nthe file has 6 channels: only mono and "
                             "stereo sound is read\n")
          << file;
    }
    WavoryHome home;
    const ProcessResult run = wavory(home, in, dir.file("out.wav"));
    EXPECT_EQ(run.status, 255) << file;
    EXPECT_EQ(run.err, "Error: Invalid WAV format.\n\nThe file has 6 channels: this utility only "
                       "accepts mono and stereo audio files.\n")
        << file;
    // Checked after all three runs on the file. Wavory's own folders lie in home, a separate
    // scratch folder, so anything listed here is an output.
    EXPECT_EQ(dir.list(), std::vector<std::string>{}) << file << ": an output was left";
  }
}

// kelmux reads no other kind of file as raw sound; Wavory refuses what is
// not a regular file, and a file without sound.
TEST(SoundLayoutRefusal, WhatHoldsNoSoundIsRefused) {
  ScratchDir dir;
  const std::string video = media_path("intra_176x144.m2v");
  const ProcessResult run = encode(video, dir.file("out.ads"), false);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "file name: " + video + "\ninvalid audio file\nnot a sound file\n");
  write_bytes(dir.file("empty.wav"), {});
  WavoryHome home;
  // /dev/zero never ends, so Wavory has to refuse it by its kind and not by reading it through.
  // The empty file is a regular one and gets past that check to the message about sound.
  const struct {
    std::string in;
    std::string err;
  } cases[] = {
      {"/dev/zero", "Error: The input file is not a regular file (it is a FIFO, a device or a "
                    "folder).\n"},
      {dir.file("empty.wav"), "Error: The input file holds no sound.\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult refused = wavory(home, c.in, dir.file("out.wav"));
    EXPECT_EQ(refused.status, 255) << c.in;
    EXPECT_EQ(refused.err, c.err) << c.in;
  }
  // One check for all the runs above: only the input made here may remain, neither out.ads nor
  // out.wav.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"empty.wav"});
}

} // namespace
