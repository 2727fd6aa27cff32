// kelmux demux end to end: the selection options and their four messages,
// the files written, the -v report, failures on the input, and real program
// streams whose extracted streams must equal what ffmpeg extracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ps/ps_stream.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using ps_test::payload;
using ps_test::StreamBuilder;

// Demuxes small program streams built in memory, and real ones read from media files, by running
// kelmux d in scratch folders. The synthetic stream kMovie serves the message and selection
// tables, the -v report and the overwrite test; demux_movie() runs it and collects the names of
// the files written. The real streams are compared byte for byte with reference extractions, once
// whole and once cut short. Streams are kept as strings made from a byte range, so zero bytes
// inside them survive.
std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Video 0 and 2, audio 3 and 1, a DUV stream.
const std::string kMovie = text_of(StreamBuilder()
                                       .pack()
                                       .pes(0xE0, payload(40, 1))
                                       .pes(0xE2, payload(30, 2))
                                       .pes(0xC3, payload(20, 3))
                                       .pes(0xC1, payload(20, 4))
                                       .pes(0xBD, payload(10, 5), 0xFFC00000)
                                       .end()
                                       .bytes());

// Expected on standard output at the start of a run with -v; the progress line goes to standard
// error instead.
const std::string kTitle = "demux MPEG2 program stream (zms) file\n";

// Puts the command d before the options and supplies a valid movie.zms in each row, so a failure
// comes from the arguments and not from a bad stream. The target name is part of options, which
// lets a row leave it out, give two or name an absent file.
CliCase failing(std::string name, std::vector<std::string> options, std::string err) {
  std::vector<std::string> args{"d"};
  args.insert(args.end(), options.begin(), options.end());
  return {std::move(name), args, {{"movie.zms", kMovie}}, "", std::move(err), -1};
}

class DemuxCliMessages : public testing::TestWithParam<CliCase> {};

TEST_P(DemuxCliMessages, PrintsItsMessage) { expect_cli_case(GetParam()); }

// The rows separate four kinds of mistake. An unknown word such as -xyz is an invalid selection,
// while -videos or -video: begins with a known kind and is an invalid option. Video 16, audio 32
// and data 65536 each lie one past the ranges 0..15, 0..31 and 0..65535. Naming the same number
// twice is a duplication, and -auido and -audio count as the same kind. Empty input and a lone end
// code succeed without output.
INSTANTIATE_TEST_SUITE_P(
    Cases, DemuxCliMessages,
    testing::Values(
        failing("NoTarget", {}, "need a target file name\n"),
        failing("TwoTargets", {"movie.zms", "other.zms"}, "need a target file name\n"),
        failing("UnknownOption", {"-xyz", "movie.zms"}, "invalid stream selection\n"),
        failing("KindWithTrailingText", {"-videos", "movie.zms"}, "invalid stream select option\n"),
        failing("ColonWithoutNumber", {"-video:", "movie.zms"}, "invalid stream select option\n"),
        failing("ColonWithLetters", {"-pcm:x", "movie.zms"}, "invalid stream select option\n"),
        failing("VideoSixteen", {"-video:16", "movie.zms"}, "invalid stream select number range\n"),
        failing("AudioThirtyTwo", {"-auido:32", "movie.zms"},
                "invalid stream select number range\n"),
        failing("DataPastSixteenBits", {"-data:65536", "movie.zms"},
                "invalid stream select number range\n"),
        failing("NegativeNumber", {"-duv:-1", "movie.zms"}, "invalid stream select number range\n"),
        failing("SameStreamTwice", {"-video:2", "-video:2", "movie.zms"},
                "stream select number duplication error\n"),
        failing("SameAudioByBothSpellings", {"-auido:3", "-audio:3", "movie.zms"},
                "stream select number duplication error\n"),
        // Selection errors come before the input is even opened.
        failing("SelectionBeforeInput", {"-video:16", "absent.zms"},
                "invalid stream select number range\n"),
        failing("MissingInput", {"absent.zms"}, "file name: absent.zms\nfile not exist\n"),
        CliCase{"GarbageInput",
                {"d", "bad.zms"},
                {{"bad.zms", "this is no program stream"}},
                "",
                "file name: bad.zms\ninvalid program stream file\n",
                -1},
        CliCase{"EmptyInputIsNoFailure", {"d", "empty.zms"}, {{"empty.zms", ""}}, "", "", 0},
        CliCase{"OnlyAnEndCode",
                {"d", "end.zms"},
                {{"end.zms", std::string("\0\0\1\xB9", 4)}},
                "",
                "",
                0}),
    CliCaseName());

// Runs kelmux d with options on kMovie in a scratch folder; gives the sorted
// names of the files written to the output folder out/.
struct Written {
  ProcessResult result;
  // Bare names in sorted order, ready to compare with a table row.
  std::vector<std::string> files;
  // Path from the test's own point of view, since the program only sees the relative name out.
  std::string folder;
};

// The caller owns the scratch folder, so a test can place files in out/ beforehand, run twice on
// the same folder, and read the results afterwards.
Written demux_movie(const ScratchDir& dir, std::vector<std::string> options) {
  write_text(dir.file("movie.zms"), kMovie);
  // Does nothing when the folder is already there, which a second run in the same folder relies
  // on.
  std::filesystem::create_directories(dir.file("out"));
  // The output folder is given relative to the working folder, so messages and reports show
  // out/... and can be compared as fixed text, whatever the scratch path is.
  std::vector<std::string> args{"d", "-d", "out"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("movie.zms");
  Written w{run_kelmux(args, dir.path()), {}, dir.file("out")};
  // Directory iteration has no defined order, hence the sort below.
  for (const auto& entry : std::filesystem::directory_iterator(w.folder))
    w.files.push_back(entry.path().filename().string());
  std::sort(w.files.begin(), w.files.end());
  return w;
}

struct SelectionCase {
  const char* name;
  std::vector<std::string> options;
  // Must be listed in sorted order, because it is compared with the sorted names as they are.
  std::vector<std::string> files;
};

class DemuxCliSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(DemuxCliSelection, WritesTheSelectedStreams) {
  ScratchDir dir;
  Written w = demux_movie(dir, GetParam().options);
  EXPECT_EQ(w.result.status, 0) << w.result.err;
  EXPECT_EQ(w.result.err, "");
  // Comparing the whole list also catches a file for a stream that was not selected.
  EXPECT_EQ(w.files, GetParam().files);
}

// File names carry the number from the stream id, so 0xE2 becomes video_2 and 0xC3 becomes
// audio_3. Selecting all video together with video 2 is no duplication, unlike the same number
// twice. In -duv:0x the number 0 is read and the x ignored. A selection that matches nothing, such
// as -pcm here or -adpcm:9, still succeeds and writes no file.
INSTANTIATE_TEST_SUITE_P(
    Options, DemuxCliSelection,
    testing::Values(
        SelectionCase{"AllStreams",
                      {},
                      {"movie_audio_1.m2a", "movie_audio_3.m2a", "movie_duv_0.duv",
                       "movie_video_0.m2v", "movie_video_2.m2v"}},
        SelectionCase{"OneVideo", {"-video:0"}, {"movie_video_0.m2v"}},
        SelectionCase{"AudioThree", {"-auido:3"}, {"movie_audio_3.m2a"}},
        SelectionCase{"AudioAsTheHelpSpellsIt", {"-audio:1"}, {"movie_audio_1.m2a"}},
        SelectionCase{"AllAudio", {"-audio"}, {"movie_audio_1.m2a", "movie_audio_3.m2a"}},
        SelectionCase{"AllVideoAndOneVideo",
                      {"-video", "-video:2"},
                      {"movie_video_0.m2v", "movie_video_2.m2v"}},
        SelectionCase{"DuvAndTrailingTextAfterNumber", {"-duv:0x", "-pcm"}, {"movie_duv_0.duv"}},
        SelectionCase{"AbsentStream", {"-adpcm:9"}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(DemuxCli, VideoSelectedTwoWaysIsWrittenOnce) {
  ScratchDir dir;
  Written w = demux_movie(dir, {"-video", "-video:2"});
  // The file must hold the 30 bytes of stream 0xE2 once; writing the packet for both selections
  // would give 60.
  EXPECT_EQ(read_bytes(w.folder + "/movie_video_2.m2v"), payload(30, 2));
}

TEST(DemuxCli, VerboseRunPrintsTitleStreamsAndReport) {
  ScratchDir dir;
  Written w = demux_movie(dir, {"-v", "-video:2"});
  ASSERT_EQ(w.result.status, 0);
  // The packet count covers all five PES packets in the input, but the stream count only the one
  // selected. The two rates fit each other as 10080 * 8 / 1000 = 80.64, shown as 80.
  std::string report = "num of pack        :          1\n"
                       "num of PES packet  :          5\n"
                       "program stream rate:      10080 (byte/sec)    80 (kbit/sec)\n"
                       "num of stream      :          1\n"
                       "\n"
                       "stream id          :       0xe2\n"
                       "num of packet      :          1\n"
                       "stream file name   : out/movie_video_2.m2v\n";
  EXPECT_EQ(w.result.out,
            kTitle + "stream id: 0xe2 sub stream id: 0x00000000\n\ndemux result:\n" + report);
  // rfind with position 0 tests for a prefix, so whatever follows the first line on standard error
  // is left open.
  EXPECT_EQ(w.result.err.rfind("demux zms file...\n", 0), 0u) << w.result.err;
}

TEST(DemuxCli, ExistingOutputNeedsOverwrite) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.file("out"));
  write_text(dir.file("out/movie_video_0.m2v"), "old");
  // The first run must fail and leave the old content alone; the second uses the same folder, so
  // it meets that same file and differs only by -o.
  Written refused = demux_movie(dir, {"-video:0"});
  EXPECT_EQ(refused.result.status, 255);
  // The message names the output that exists, not the input.
  EXPECT_EQ(refused.result.err, "file name: out/movie_video_0.m2v\nfile already exist\n");
  EXPECT_EQ(read_text(dir.file("out/movie_video_0.m2v")), "old");
  Written replaced = demux_movie(dir, {"-o", "-video:0"});
  EXPECT_EQ(replaced.result.status, 0);
  // The full payload must replace the three old bytes, with nothing of them left.
  EXPECT_EQ(read_bytes(dir.file("out/movie_video_0.m2v")), payload(40, 1));
}

// A real stream cut inside a packet: no failure, and every stream written
// is the start of what the whole file gives.
TEST(DemuxCli, RealStreamCutInsideAPacket) {
  ScratchDir dir;
  Bytes whole = read_bytes(media_path("demux_2v2a.mpg"));
  // The cut is at byte 301000. 146 packs of 2048 bytes end at 299008, so it falls 1992 bytes into
  // the next pack, 56 bytes before that pack's end.
  Bytes cut(whole.begin(), whole.begin() + 300000 + 1000); // packs are 2048 bytes
  write_bytes(dir.file("cut.mpg"), cut);
  ProcessResult r = run_kelmux({"d", "cut.mpg"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Output names take their stem from the input, so cut.mpg gives cut_..., while the references
  // keep the name of the whole file.
  const std::pair<const char*, const char*> outputs[] = {{"cut_video_0.m2v", "demux_2v2a_e0.es"},
                                                         {"cut_video_1.m2v", "demux_2v2a_e1.es"},
                                                         {"cut_audio_0.m2a", "demux_2v2a_c0.es"},
                                                         {"cut_audio_1.m2a", "demux_2v2a_c1.es"}};
  for (const auto& [output, reference] : outputs) {
    Bytes part = read_bytes(dir.file(output));
    Bytes full = read_bytes(media_path(reference));
    // Has to stop the test on failure: std::equal below reads as many bytes from full as part
    // holds, and would run past its end if full were shorter. It also shows that the cut really
    // cost each stream some data.
    ASSERT_LT(part.size(), full.size()) << output;
    EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin())) << output;
  }
}

// Real program streams written by ffmpeg: every extracted stream must be
// byte-identical to ffmpeg's own stream copy (<name>_<stream id>.es).
struct RealCase {
  const char* name;
  // Listed in the order in which ScratchDir::list() gives the names, since the test compares the
  // two lists directly.
  std::vector<std::pair<std::string, std::string>> outputs; // ours, ffmpeg's
};

class DemuxCliRealMedia : public testing::TestWithParam<RealCase> {};

TEST_P(DemuxCliRealMedia, StreamsEqualFfmpegStreamCopy) {
  ScratchDir dir;
  const std::string name = GetParam().name;
  // The output folder is a scratch folder that holds nothing else, because the input is read from
  // its media path. The listing at the end therefore shows just what the run wrote.
  ProcessResult r = run_kelmux({"d", "-d", dir.path(), media_path(name + ".mpg")});
  // ffmpeg writes no program end code: the run ends at the end of the file.
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> ours;
  for (const auto& [output, reference] : GetParam().outputs) {
    ours.push_back(output);
    Bytes extracted = read_bytes(dir.file(output));
    // Two empty files would compare equal, so emptiness is checked separately.
    EXPECT_FALSE(extracted.empty()) << output;
    // Compares inside EXPECT_TRUE, so a mismatch prints the two file names and not the contents of
    // both streams.
    EXPECT_TRUE(extracted == read_bytes(media_path(reference))) << output << " vs " << reference;
  }
  // Fails on any additional file, so the private stream 2 packets in demux_dvd must not produce an
  // output of their own.
  EXPECT_EQ(dir.list(), ours);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, DemuxCliRealMedia,
                         testing::Values(RealCase{"av",
                                                  {{"av_audio_0.m2a", "av_c0.es"},
                                                   {"av_video_0.m2v", "av_e0.es"}}},
                                         RealCase{"demux_2v2a",
                                                  {{"demux_2v2a_audio_0.m2a", "demux_2v2a_c0.es"},
                                                   {"demux_2v2a_audio_1.m2a", "demux_2v2a_c1.es"},
                                                   {"demux_2v2a_video_0.m2v", "demux_2v2a_e0.es"},
                                                   {"demux_2v2a_video_1.m2v", "demux_2v2a_e1.es"}}},
                                         // Carries 980- and 1018-byte private stream 2 packets.
                                         RealCase{"demux_dvd",
                                                  {{"demux_dvd_audio_0.m2a", "demux_dvd_c0.es"},
                                                   {"demux_dvd_video_0.m2v", "demux_dvd_e0.es"}}}),
                         [](const auto& info) { return info.param.name; });

} // namespace
