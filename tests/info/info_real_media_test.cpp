// kelmux info on files made by sox and ffmpeg and by our own encode and
// convert commands, its figures judged by soxi and ffprobe.
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

#include "engine/demux.h"
#include "engine/info/report_text.h"
#include "engine/video/mpeg_video_check.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_sink.h"

namespace {

// The first figure of each report line, by the line's label.
std::map<std::string, std::string> report_figures(const std::string& report) {
  std::map<std::string, std::string> figures;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // The separator with a blank before the colon is tried first; a label that fills its column,
    // such as "loop start block addr.:", has no blank there and needs the second search.
    auto colon = line.find(" : ");
    if (colon == std::string::npos)
      colon = line.find(": ");
    // Lines with neither separator carry no figure and are left out of the map.
    if (colon == std::string::npos)
      continue;
    // After a " : " match, colon is the index of the blank before the colon, so the label ends
    // there and has only its padding left to trim.
    std::string label = line.substr(0, colon);
    // For a label of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole label is erased.
    label.erase(label.find_last_not_of(' ') + 1);
    // The colon is searched again because the index above may point at the blank in front of it.
    std::istringstream rest(line.substr(line.find(':') + 1));
    // Extraction skips the padding and stops at the next blank: "54856 (byte/sec)   438
    // (kbit/sec)" yields "54856", and "16bit PCM little endian" yields "16bit". When a label
    // occurs twice, the later figure replaces the earlier one, so per-stream lines can't be told
    // apart through this map.
    rest >> figures[label];
  }
  return figures;
}

// Reads the leading digits of the tool's output; the newline after them is ignored. Output without
// a number makes stoull throw, which ends the test as failed.
std::uint64_t tool_number(const std::vector<std::string>& argv) {
  ProcessResult p = run_process(argv);
  EXPECT_EQ(p.status, 0) << p.err;
  return std::stoull(p.out);
}

// Selecting a:0 and dropping wrappers and keys leaves one bare value, the form tool_number needs.
std::uint64_t ffprobe_audio(const std::string& entry, const std::string& path) {
  return tool_number({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=" + entry, "-of", "default=nw=1:nk=1", path});
}

// Runs kelmux info and checks the name line; gives the report after it.
std::string info_report(const std::string& path) {
  ProcessResult r = run_kelmux({"i", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, path.size() + 1), path + "\n");
  // The checks above don't stop the function, so the length is tested here: substr throws when its
  // start lies past the end of the output.
  return r.out.size() > path.size() ? r.out.substr(path.size() + 1) : std::string();
}

// Gives seconds cut, not rounded, to hundredths. For 57617760 samples at 48000 Hz the whole part
// is 1200, and 5761776000 / 48000 = 120037 leaves 37 after the remainder, so "1200.37". The 64-bit
// type leaves ample room for the factor of 100.
std::string two_places(std::uint64_t samples, std::uint64_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(samples / rate),
                static_cast<unsigned long long>(samples * 100 / rate % 100));
  return text;
}

class PcmMedia : public ::testing::TestWithParam<const char*> {};

// Takes the expected figures from soxi and recomputes the derived ones here, so the report is
// judged against values that our code had no part in.
TEST_P(PcmMedia, FiguresAgreeWithSoxiAndFfprobe) {
  const std::string path = media_path(GetParam());
  auto figures = report_figures(info_report(path));
  const std::uint64_t rate = tool_number({"soxi", "-r", path});
  const std::uint64_t channels = tool_number({"soxi", "-c", path});
  const std::uint64_t bits = tool_number({"soxi", "-b", path});
  const std::uint64_t samples = tool_number({"soxi", "-s", path});
  // These two lines compare the tools with each other; a failure here means the reference is in
  // doubt, not the report.
  EXPECT_EQ(ffprobe_audio("sample_rate", path), rate);
  EXPECT_EQ(ffprobe_audio("channels", path), channels);
  // Indexing the map with a missing label gives an empty string, so an absent line shows up as a
  // failed comparison.
  EXPECT_EQ(figures["format"], "PCM");
  EXPECT_EQ(figures["bits per sample"], std::to_string(bits));
  EXPECT_EQ(figures["sampling rate"], std::to_string(rate));
  EXPECT_EQ(figures["num of channels"], std::to_string(channels));
  // soxi -s counts samples per channel, hence the factor for channels. At 48000 Hz, 2 channels and
  // 16 bits, one second is 48000 * 2 * 16 / 8 = 192000 bytes.
  EXPECT_EQ(figures["sample size"], std::to_string(samples * channels * bits / 8));
  EXPECT_EQ(figures["duration"], two_places(samples, rate));
  EXPECT_EQ(figures["bit rate"], std::to_string(rate * channels * bits / 8));
}

// Test names may hold only letters, digits and underscores, so the file names with their dots go
// through media_test_name.
INSTANTIATE_TEST_SUITE_P(Info, PcmMedia,
                         ::testing::Values("info_sox_22k_mono.aiff", "info_sox_11k_8bit.wav",
                                           "info_ffmpeg_32k_stereo.aiff",
                                           "info_ffmpeg_44k_stereo.wav", "info_20min_48k.wav",
                                           "sine_48k_stereo.wav"),
                         [](const auto& info) { return media_test_name(info.param); });

// The expected text is a literal, so this check doesn't depend on two_places.
TEST(InfoRealMedia, TwentyMinuteWaveShowsItsHundredths) {
  auto figures = report_figures(info_report(media_path("info_20min_48k.wav")));
  EXPECT_EQ(figures["duration"], "1200.37");
}

// Compares the command's output with the same report formatted in process. Since both come from
// our own checker, the frame count is also held against ffprobe's.
TEST(InfoRealMedia, MpegVideoPrintsTheCheckerReport) {
  for (const char* name : {"intra_176x144.m2v", "mpeg2_320x240_bframes.m2v"}) {
    const std::string path = media_path(name);
    VideoCheckReport report{};
    ASSERT_GE(mpeg_video_check(path.c_str(), nullptr, &report), 0);
    char text[kReportBufferSize] = {};
    mpeg_video_report(report, text, kReportLimit);
    EXPECT_EQ(info_report(path), text);
    // ffprobe agrees on the frame count the report shows.
    ProcessResult p = run_process({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                   "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path});
    EXPECT_EQ(report_figures(text)["num of frames"], p.out.substr(0, p.out.find('\n')));
  }
}

// The demultiplexer's report of an information-only run, made in process.
std::string demux_report_of(const std::string& zms) {
  DemuxJob* job = nullptr;
  // Checks here are EXPECT because the ASSERT macros return without a value and can't be used in a
  // function that returns a string.
  EXPECT_EQ(demux_job_create(&job), 0);
  job->info_only = 1;
  job->select_all = 1;
  test_sink_reset();
  EXPECT_GE(demux_run(job, zms.c_str()), 0);
  char text[kReportBufferSize] = {};
  // The report is taken from the job, so it has to be written before the job is destroyed.
  demux_report(job, text, sizeof text);
  demux_job_destroy(job);
  return text;
}

TEST(InfoRealMedia, VerboseVideoShowsTitleCaptionAndProgress) {
  const std::string path = media_path("mpeg2_320x240_bframes.m2v");
  ProcessResult r = run_kelmux({"i", "-v", path});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string head = "check MPEG video (m2v) file\n" + path + "\nstream size      :";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  // One phase: its caption, a line of asterisks (50 for the whole file), its end.
  const std::string caption = "check mpeg video stream...\n";
  // This must be an ASSERT: the substr below would throw if stderr were shorter than the caption.
  ASSERT_EQ(r.err.substr(0, caption.size()), caption);
  const std::string stars = r.err.substr(caption.size());
  EXPECT_EQ(stars, std::string(50, '*') + "\n");
}

TEST(InfoRealMedia, ProgramStreamOfFfmpegPrintsTheDemuxReport) {
  ScratchDir dir;
  const std::string zms = dir.file("av.zms");
  // The copy stands alone in a fresh folder, so the listing at the end reveals a file written by
  // either the command or the in-process run.
  write_bytes(zms, read_bytes(media_path("av.mpg")));
  EXPECT_EQ(info_report(zms), demux_report_of(zms));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"av.zms"}) << "information runs write no file";
}

// A ZMS file of our multiplexer (ffmpeg video and our own PCM ADS): the
// report lists the streams ffprobe finds, and its packet counts add up.
TEST(InfoRealMedia, ProgramStreamOfOurMultiplexer) {
  ScratchDir dir;
  const std::string ads = dir.file("s.ads");
  ASSERT_EQ(run_kelmux({"e", media_path("sine_48k_stereo.wav"), ads}).status, 0);
  // Each stream block has its own end, and the last end closes the zms block. The paths are
  // quoted.
  write_text(dir.file("m.mux"), "zms\nstream video:0\n input \"" +
                                    media_path("mpeg2_320x240_bframes.m2v") +
                                    "\"\nend\nstream pcm:0\n input \"" + ads + "\"\nend\nend\n");
  const std::string zms = dir.file("m.zms");
  ProcessResult m = run_kelmux({"m", dir.file("m.mux"), zms});
  ASSERT_EQ(m.status, 0) << m.err;
  const std::string report = info_report(zms);
  EXPECT_EQ(report, demux_report_of(zms));
  auto figures = report_figures(report);
  EXPECT_EQ(figures["num of stream"], "2");
  std::uint64_t packets = 0;
  std::istringstream lines(report);
  // The map keeps one figure per label, so the per-stream packet counts are summed from the lines
  // themselves. The trailing blank in the prefix is part of the match.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("num of packet ", 0) == 0)
      packets += std::stoull(line.substr(line.find(':') + 1));
  EXPECT_EQ(std::to_string(packets), figures["num of PES packet"]);
  ProcessResult probe = run_process({"ffprobe", "-v", "error", "-show_entries", "stream=id",
                                     "-select_streams", "v", "-of", "csv=p=0", zms});
  EXPECT_EQ(probe.status, 0) << probe.err;
  // ffprobe shows the id with its start code prefix, 0x1e0, where the report prints the bare byte
  // 0xe0.
  EXPECT_EQ(probe.out.substr(0, 6), "0x1e0,") << probe.out;
  EXPECT_NE(report.find("stream id          :       0xe0\n"), std::string::npos) << report;
}

// Our own encoder's ADS files: the figures of the WAV they came from.
TEST(InfoRealMedia, AdsFilesOfOurEncoder) {
  const std::string wave = media_path("sine_48k_stereo.wav");
  const std::uint64_t samples = tool_number({"soxi", "-s", wave});
  struct Case {
    std::vector<std::string> options;
    const char* type;
  } cases[] = {{{}, "16bit PCM little endian"}, {{"-a"}, "4bit ADPCM"}};
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::string> args{"e"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {wave, dir.file("s.ads")});
    ProcessResult e = run_kelmux(args);
    ASSERT_EQ(e.status, 0) << e.err;
    const std::string ads = dir.file("s.ads");
    const std::string report = info_report(ads);
    auto figures = report_figures(report);
    // The whole line is searched because the map would keep just the first word of the type.
    EXPECT_NE(report.find(std::string("data type             : ") + c.type + "\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(figures["sampling rate"], "48000");
    EXPECT_EQ(figures["num of channels"], "2");
    EXPECT_EQ(figures["sample size"], std::to_string(read_bytes(ads).size() - 40));
    // The body holds whole interleave units, so the duration is at least the input's.
    EXPECT_GE(std::stod(figures["duration"]), std::stod(two_places(samples, 48000)));
    // The padding may add less than 0.05 s, which at 48000 Hz is 2400 samples per channel.
    EXPECT_LT(std::stod(figures["duration"]), std::stod(two_places(samples, 48000)) + 0.05);
  }
}

// Our own converter's DUV file: the size and frame count of its MPEG source.
TEST(InfoRealMedia, DuvFileOfOurConverter) {
  const std::string video = media_path("intra_176x144.m2v");
  ScratchDir dir;
  const std::string duv = dir.file("v.duv");
  ProcessResult c = run_kelmux({"c", video, duv});
  ASSERT_EQ(c.status, 0) << c.err;
  auto figures = report_figures(info_report(duv));
  ProcessResult p =
      run_process({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                   "stream=width,height,nb_read_frames", "-of", "default=nw=1:nk=1", video});
  // ffprobe prints width, height and frame count on a line each, so the three figures are joined
  // in that order.
  EXPECT_EQ(figures["width"] + "\n" + figures["height"] + "\n" + figures["num of frames"] + "\n",
            p.out);
  // The data size counts what follows the first 8 bytes of the file: a file of 1016 bytes has a
  // data size of 1008.
  EXPECT_EQ(figures["data size"], std::to_string(read_bytes(duv).size() - 8));
}

} // namespace
