// The sound card for real: a private PulseAudio server with a null sink
// (scripts/pulse_test_server.sh) receives sound files that wavory itself,
// and wavory_play_file (playback as the main window drives it, with Stop
// and the program's end on a timer), play; parecord records the sink's
// monitor and scripts/tone_analysis.py measures the recording. The analysis
// itself is first proven on tones made by sox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const std::string kHarness = std::string(KELMUX_SOURCE_DIR) + "/scripts/pulse_test_server.sh";
const std::string kAnalysis = std::string(KELMUX_SOURCE_DIR) + "/scripts/tone_analysis.py";
const std::string kWavory = WAVORY_BIN;
// Built beside the tests by player/playback/CMakeLists.txt.
const std::string kPlayFile = WAVORY_PLAY_FILE_BIN;

struct Tone {
  double frequency = 0;
  double duration = 0;
  int gaps = -1;
  double longest_gap = 0;
};

Tone analyse(const std::string& wav, int channel = 1) {
  ProcessResult r = run_process({"/usr/bin/python3", kAnalysis, wav, std::to_string(channel)});
  EXPECT_EQ(r.status, 0) << r.err;
  Tone t;
  std::istringstream in(r.out);
  std::string key;
  double value;
  while (in >> key >> value) {
    if (key == "frequency")
      t.frequency = value;
    else if (key == "duration")
      t.duration = value;
    else if (key == "gaps")
      t.gaps = int(value);
    else if (key == "longest_gap")
      t.longest_gap = value;
  }
  return t;
}

void sox(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"sox"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult r = run_process(argv);
  ASSERT_EQ(r.status, 0) << r.err;
}

// --- the analysis, on sox tones ---------------------------------------------

TEST(ToneAnalysis, MeasuresToneBetweenSilences) {
  ScratchDir dir;
  sox({"-n", "-r", "44100", "-c", "2", "-b", "16", dir.file("t.wav"), "synth", "2.5", "sine",
       "1000", "gain", "-6", "pad", "0.7", "0.4"});
  Tone t = analyse(dir.file("t.wav"));
  EXPECT_NEAR(t.frequency, 1000, 0.5);
  EXPECT_NEAR(t.duration, 2.5, 0.001);
  EXPECT_EQ(t.gaps, 0);
}

TEST(ToneAnalysis, TakesTheChannelAsked) {
  ScratchDir dir;
  sox({"-n", "-r", "48000", "-c", "2", "-b", "16", dir.file("t.wav"), "synth", "1.5", "sine",
       "1000", "sine", "440", "gain", "-6"});
  EXPECT_NEAR(analyse(dir.file("t.wav"), 1).frequency, 1000, 0.5);
  Tone right = analyse(dir.file("t.wav"), 2);
  EXPECT_NEAR(right.frequency, 440, 0.3);
  EXPECT_NEAR(right.duration, 1.5, 0.002);
}

TEST(ToneAnalysis, FindsAGapInsideTheTone) {
  ScratchDir dir;
  const std::string tone = dir.file("tone.wav"), hole = dir.file("hole.wav");
  sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "1000", "gain",
       "-6"});
  sox({"-n", "-r", "44100", "-c", "2", "-b", "16", hole, "trim", "0", "0.05"});
  sox({hole, tone, hole, tone, hole, dir.file("t.wav")});
  Tone t = analyse(dir.file("t.wav"));
  EXPECT_NEAR(t.frequency, 1000, 1);
  EXPECT_NEAR(t.duration, 2.05, 0.002);
  EXPECT_EQ(t.gaps, 1);
  EXPECT_NEAR(t.longest_gap, 0.05, 0.002);
}

// --- real sound through the null sink ---------------------------------------

// A 1 kHz tone at 48 kHz made by sox into dir: a WAV file, or mono ADPCM
// encoded by kelmux e -a into a WUK file. Returns its path.
std::string tone_file(const ScratchDir& dir, int channels, double seconds, bool adpcm) {
  const std::string wav = dir.file("tone.wav");
  sox({"-n", "-r", "48000", "-c", std::to_string(channels), "-b", "16", wav, "synth",
       std::to_string(seconds), "sine", "1000", "gain", "-6"});
  if (!adpcm)
    return wav;
  const std::string wuk = dir.file("tone.wuk");
  const ProcessResult r = run_kelmux({"e", "-o", "-a", wav, wuk});
  EXPECT_EQ(r.status, 0) << r.err;
  return wuk;
}

// The WAV's data chunk one byte longer: the stream ends inside a frame.
void add_odd_byte(const std::string& wav) {
  Bytes b = read_bytes(wav);
  b.push_back(0x55);
  const auto set_le32 = [&b](std::size_t at, std::size_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + i] = std::uint8_t(v >> (8 * i));
  };
  set_le32(4, b.size() - 8);
  set_le32(40, b.size() - 44);
  write_bytes(wav, b);
}

struct RecordedCase {
  std::string name;
  int channels;
  double file_seconds;
  bool adpcm;                    // mono WUK ADPCM from kelmux e -a, else WAV
  bool odd_byte;                 // the WAV's sound ends inside a frame
  std::vector<std::string> args; // of wavory_play_file, before the file
  double seconds;                // of sound expected in the recording
  std::string out;               // how the player's report starts
};

void PrintTo(const RecordedCase& c, std::ostream* os) { *os << c.name; }

class RealSound : public testing::TestWithParam<RecordedCase> {};

// With five buffers of 0.4 s (stereo) and half a second in the sink, the
// whole of a 2-second stereo file has been read and queued at the start:
// a Stop after 1 s comes while the last buffers drain.
const RecordedCase kRecordedCases[] = {
    {"StereoWav3s", 2, 3, false, false, {}, 3.0, "finished"},
    {"MonoWukAdpcm3s", 1, 3, true, false, {}, 3.0, "finished"},
    {"ShorterThanTheSinkBuffer", 2, 0.1, false, false, {}, 0.1, "finished"},
    {"EndingInsideAFrame", 2, 3, false, true, {}, 3.0, "finished"},
    {"StopWhilePlaying", 2, 8, false, false, {"--stop-after", "1"}, 1.0, "finished"},
    {"StopWhileDraining", 2, 2, false, false, {"--stop-after", "1"}, 1.0, "finished"},
    {"QuitWhilePlaying", 2, 8, false, false, {"--quit-after", "1"}, 1.0, "ended while playing"},
};

TEST_P(RealSound, RecordingHoldsTheTone) {
  const RecordedCase& c = GetParam();
  ScratchDir dir;
  const std::string file = tone_file(dir, c.channels, c.file_seconds, c.adpcm);
  if (c.odd_byte)
    add_odd_byte(file);
  const std::string wav = dir.file("rec.wav");
  std::vector<std::string> argv{"bash",   kHarness, "run",     "bash", kHarness,
                                "record", wav,      "timeout", "30",   kPlayFile};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  argv.push_back(file);
  ProcessResult r = run_process(argv);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
  EXPECT_EQ(r.err, "") << "the sound server took every buffer";

  // Left channel; the right one carries the same samples.
  Tone t = analyse(wav);
  EXPECT_NEAR(t.frequency, 1000, 10) << "the 1 kHz tone within 1 %";
  // Within 5 %; the monitor may miss up to its 20 ms latency at the very
  // start of a stream (paplay shows the same), which only matters for the
  // shortest sound.
  EXPECT_NEAR(t.duration, c.seconds, std::max(0.05 * c.seconds, 0.025));
  EXPECT_EQ(t.gaps, 0) << "longest gap " << t.longest_gap << " s";
  std::printf("%s: %.3f Hz for %.4f s, %d gaps\n", c.name.c_str(), t.frequency, t.duration, t.gaps);
}

INSTANTIATE_TEST_SUITE_P(NullSink, RealSound, testing::ValuesIn(kRecordedCases),
                         [](const auto& info) { return info.param.name; });

// Pause holds the sound and resume plays on from the same sample: the
// recording holds the whole 3-second tone once (nothing repeated, nothing
// lost beyond one 0.4 s buffer) with one gap where it was held.
TEST(RealSoundPause, ResumesWhereItWasHeld) {
  ScratchDir dir;
  const std::string file = tone_file(dir, 2, 3, false);
  const std::string wav = dir.file("rec.wav");
  ProcessResult r =
      run_process({"bash", kHarness, "run", "bash", kHarness, "record", wav, "timeout", "30",
                   kPlayFile, "--pause-after", "1", "--resume-after", "2", file});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("finished", 0), 0u) << r.out;
  const Tone t = analyse(wav);
  EXPECT_EQ(t.gaps, 1);
  EXPECT_NEAR(t.longest_gap, 1.0, 0.4) << "held for about the second asked";
  EXPECT_NEAR(t.duration - t.longest_gap, 3.0, 0.4) << "the tone once, whole";
  std::printf("pause: %.4f s with a gap of %.4f s\n", t.duration, t.longest_gap);
}

// wavory given a file alone opens it and plays it, and its window stays
// open afterwards: the test ends it a second after the sound.
struct ProgramCase {
  std::string name;
  int channels;
  bool adpcm; // mono WUK ADPCM from kelmux e -a, else WAV
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class WavoryPlays : public testing::TestWithParam<ProgramCase> {};

// The program's own settings folder, away from the user's.
std::string settings_home(const ScratchDir& dir) { return "XDG_CONFIG_HOME=" + dir.file("config"); }

TEST_P(WavoryPlays, RecordingHoldsTheTone) {
  const ProgramCase& c = GetParam();
  ScratchDir dir;
  const std::string file = tone_file(dir, c.channels, 3, c.adpcm);
  const std::string wav = dir.file("rec.wav");
  ProcessResult r = run_process({"bash", kHarness, "run", "bash", kHarness, "record", wav,
                                 "timeout", "5", kWavory, "-platform", "offscreen", file},
                                {}, {settings_home(dir)});
  EXPECT_EQ(r.status, 124) << "still open when the test ended it: " << r.err;
  EXPECT_EQ(r.err, "") << "no error box";

  Tone t = analyse(wav);
  EXPECT_NEAR(t.frequency, 1000, 10) << "the 1 kHz tone within 1 %";
  EXPECT_NEAR(t.duration, 3.0, 0.05 * 3.0);
  EXPECT_EQ(t.gaps, 0) << "longest gap " << t.longest_gap << " s";
  std::printf("wavory %s: %.3f Hz for %.4f s, %d gaps\n", c.name.c_str(), t.frequency, t.duration,
              t.gaps);
}

INSTANTIATE_TEST_SUITE_P(NullSink, WavoryPlays,
                         testing::Values(ProgramCase{"StereoWav3s", 2, false},
                                         ProgramCase{"MonoWukAdpcm3s", 1, true}),
                         [](const auto& info) { return info.param.name; });

// Without a sound server the error box comes at once; without a display it
// is printed and the program ends.
TEST(WavoryPlaysFailure, NoServerGivesTheBoxAndEnds) {
  ScratchDir dir;
  const std::string file = tone_file(dir, 2, 1, false);
  ProcessResult r = run_process({"timeout", "20", kWavory, "-platform", "offscreen", file}, {},
                                {"PULSE_SERVER=unix:" + dir.file("native"), settings_home(dir)});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("Error: No audio output device is available.\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

// Without a sound server, or with a server but no output, the start fails at
// once with the device's text in the error box.
TEST(RealSoundFailure, NoServerGivesTheText) {
  ScratchDir dir;
  const std::string file = tone_file(dir, 2, 1, false);
  ProcessResult r = run_process({"timeout", "20", kPlayFile, file}, {},
                                {"PULSE_SERVER=unix:" + dir.file("native")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: No audio output device is available.\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(RealSoundFailure, ServerWithoutOutputGivesTheText) {
  ScratchDir dir;
  const std::string file = tone_file(dir, 2, 1, false);
  ProcessResult r = run_process(
      {"bash", kHarness, "run", "bash", "-c",
       "pactl unload-module module-null-sink && exec timeout 20 \"$0\" \"$1\"", kPlayFile, file});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: No audio output device is available.\n"), std::string::npos)
      << r.err;
}

// Once the sound card has been used, Qt's PulseAudio engine races its own
// thread while the program exits and now and then aborts it (once in about
// eighty runs when it was found; not once in a hundred plays without the
// guard on a later, busy machine): the player ends without the exit
// handlers. No affordable number of plays shows the race, so a few quick
// plays in a row, with a recorder on the monitor, check that each ends
// cleanly.
TEST(RealSoundFailure, RepeatedPlaysExitCleanly) {
  ScratchDir dir;
  const std::string file = tone_file(dir, 2, 0.05, false);
  ProcessResult r = run_process(
      {"bash", kHarness, "run", "bash", kHarness, "record", dir.file("rec.wav"), "bash", "-c",
       "for i in 1 2 3; do timeout 20 \"$0\" \"$1\" >/dev/null || exit; done", kPlayFile, file});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The server dies while a minute of sound plays: nothing more is queued, the
// buffers come back, and playback finishes as at the end of the stream
// instead of waiting out the sound. However slow the machine, the player
// ends long before the sound would (the limit is a safety net).
TEST(RealSoundFailure, ServerGoingAwayEndsPlayback) {
  constexpr double kSoundSeconds = 60;
  ScratchDir dir;
  const std::string file = tone_file(dir, 2, kSoundSeconds, false);
  ProcessResult r = run_process(
      {"bash", kHarness, "run", "bash", "-c",
       "timeout 40 \"$0\" \"$1\" & "
       "for i in $(seq 200); do [ -n \"$(pactl list short sink-inputs)\" ] && break; sleep 0.1; "
       "done; sleep 0.5; kill -KILL \"$PULSE_TEST_PID\"; wait $!",
       kPlayFile, file});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  double cpu = 0, wall = 99;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "finished; cpu %lf s over %lf s", &cpu, &wall), 2) << r.out;
  EXPECT_LT(wall, kSoundSeconds / 2);
}

} // namespace
