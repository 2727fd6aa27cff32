// The sound card for real: a private PulseAudio server with a null sink
// (scripts/pulse_test_server.sh) receives a generated tone that
// wavory_wave_play streams through the wave output in five cycling buffers;
// parecord records the sink's monitor and scripts/tone_analysis.py measures
// the recording. The analysis itself is first proven on tones made by sox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const std::string kHarness = std::string(KELMUX_SOURCE_DIR) + "/scripts/pulse_test_server.sh";
const std::string kAnalysis = std::string(KELMUX_SOURCE_DIR) + "/scripts/tone_analysis.py";
// Built beside the tests by player/playback/CMakeLists.txt.
const std::string kWavePlay =
    std::string(KELMUX_MEDIA_DIR) + "/../player/playback/wavory_wave_play";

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

struct RecordedCase {
  std::string name;
  std::vector<std::string> args; // of wavory_wave_play; the tone is 1 kHz
  double seconds;                // of sound expected in the recording
  std::string out;               // how the player's report starts; empty: not checked
};

void PrintTo(const RecordedCase& c, std::ostream* os) { *os << c.name; }

class RealSound : public testing::TestWithParam<RecordedCase> {};

// Buffers of 0.2 s x block align x channels x rate: 76,800 bytes for 48 kHz
// stereo, 17,640 for 44.1 kHz mono. Each buffer comes back once per refill
// and once more when the stream has ended.
const RecordedCase kRecordedCases[] = {
    {"Stereo48kHz3s", {"--seconds", "3"}, 3.0, "returned 13 buffers, queued 576000 bytes"},
    {"Mono44kHz2s",
     {"--seconds", "2", "--channels", "1", "--rate", "44100"},
     2.0,
     "returned 15 buffers, queued 176400 bytes"},
    {"ShorterThanTheSinkBuffer",
     {"--seconds", "0.1"},
     0.1,
     "returned 6 buffers, queued 19200 bytes"},
    {"ResetAfterOneSecond", {"--seconds", "3", "--stop-after", "1"}, 1.0, ""},
};

TEST_P(RealSound, RecordingHoldsTheTone) {
  const RecordedCase& c = GetParam();
  ScratchDir dir;
  const std::string wav = dir.file("rec.wav");
  std::vector<std::string> argv{"bash",   kHarness, "run",     "bash", kHarness,
                                "record", wav,      "timeout", "30",   kWavePlay};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ProcessResult r = run_process(argv);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;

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

// Without a sound server, or with a server but no output, opening fails at
// once with the device's text.
TEST(RealSoundFailure, NoServerGivesTheText) {
  ScratchDir dir;
  ProcessResult r =
      run_process({"timeout", "20", kWavePlay}, {}, {"PULSE_SERVER=unix:" + dir.file("native")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No audio output device is available.\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(RealSoundFailure, ServerWithoutOutputGivesTheText) {
  ProcessResult r =
      run_process({"bash", kHarness, "run", "bash", "-c",
                   "pactl unload-module module-null-sink && exec timeout 20 \"$0\"", kWavePlay});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No audio output device is available.\n"), std::string::npos) << r.err;
}

// Once the sound card has been used, Qt's PulseAudio engine races its own
// thread while the program exits and now and then aborts it (about one run
// in eighty here, with a recorder on the monitor); the player ends without
// the exit handlers. Twenty-five quick plays in a row must all end cleanly.
TEST(RealSoundFailure, RepeatedPlaysExitCleanly) {
  ScratchDir dir;
  ProcessResult r = run_process(
      {"bash", kHarness, "run", "bash", kHarness, "record", dir.file("rec.wav"), "bash", "-c",
       "for i in $(seq 25); do timeout 20 \"$0\" --seconds 0.05 >/dev/null || exit; done",
       kWavePlay});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The server dies while the tone plays: every buffer still comes back,
// playback ends as at the end of the stream, and the device tells why.
TEST(RealSoundFailure, ServerGoingAwayEndsPlayback) {
  ProcessResult r = run_process(
      {"bash", kHarness, "run", "bash", "-c",
       "timeout 30 \"$0\" --seconds 8 & "
       "for i in $(seq 200); do [ -n \"$(pactl list short sink-inputs)\" ] && break; sleep 0.1; "
       "done; sleep 0.5; kill -KILL \"$PULSE_TEST_PID\"; wait $!",
       kWavePlay});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("returned ", 0), 0u) << r.out;
  EXPECT_NE(r.err.find("The connection to the sound server was lost.\n"), std::string::npos)
      << r.err;
}

} // namespace
