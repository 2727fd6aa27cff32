// kelmux mux against settings and inputs that cannot work: packs that could
// never carry a packet (which used to be padded for ever), rates that do not
// fit their 22-bit fields, a video without pictures, a single picture larger
// than 64 KiB, ffmpeg's default video, thousands of small streams and running
// out of file descriptors. Each refusal comes at once, before the output
// exists; a timeout guards the runs that used to go on for ever.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/guarded_run.h"
#include "tests/mux/ps_walk.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// A mux file of one data stream from d.dat at 1000 bytes per second, with
// the program lines and the stream lines given.
std::string data_mux_file(const std::string& program, const std::string& stream) {
  return "zms\n" + program + "stream data\ninput d.dat\nrate 1000\n" + stream + "end\nend\n";
}

// program_mux_rate of the pack header at the start of the bytes: 22 bits
// from bit 80.
std::uint32_t first_program_mux_rate(const Bytes& zms) {
  return (std::uint32_t{zms[10]} << 14) | (std::uint32_t{zms[11]} << 6) | (zms[12] >> 2);
}

struct SettingCase {
  const char* name;
  std::string mux_file;
  const char* message;            // "" when the job is accepted
  std::uint32_t program_rate = 0; // of an accepted job
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

// Sizes by hand: a pack header is 14 bytes; the first pack's system header 12
// bytes and 3 per stream with a buffer size (none for a data stream), so a
// pack of 2048 bytes leaves 2048 - 26 = 2022 bytes for packets.
const SettingCase kSettingCases[] = {
    {"packets_of_16384_in_default_packs",
     data_mux_file("", "min_packet_size 16384\nmax_packet_size 16384\n"), "invalid parameter"},
    {"packets_as_large_as_their_packs",
     data_mux_file("min_pack_size 2048\nmax_pack_size 2048\n",
                   "min_packet_size 2048\nmax_packet_size 2048\n"),
     "invalid parameter"},
    {"everything_65536",
     data_mux_file("min_pack_size 65536\nmax_pack_size 65536\n",
                   "min_packet_size 65536\nmax_packet_size 65536\n"),
     "invalid parameter"},
    {"packs_smaller_than_their_headers",
     data_mux_file("min_pack_size 28\nmax_pack_size 28\n",
                   "min_packet_size 8\nmax_packet_size 8\n"),
     "invalid parameter"},
    {"packet_one_byte_over_the_room",
     data_mux_file("min_pack_size 2048\nmax_pack_size 2048\n",
                   "min_packet_size 2023\nmax_packet_size 2023\n"),
     "invalid parameter"},
    {"packet_filling_the_room",
     data_mux_file("min_pack_size 2048\nmax_pack_size 2048\n",
                   "min_packet_size 2022\nmax_packet_size 2022\n"),
     "", 1000},
    {"program_rate_over_22_bits", data_mux_file("rate 5000000\n", ""), "rate limit over"},
    {"program_rate_at_22_bits", data_mux_file("rate 4194303\n", ""), "", 4194303},
    {"stream_rates_adding_up_past_22_bits",
     "zms\nstream data:0\ninput d.dat\nrate 3000000\nend\n"
     "stream data:1\ninput d.dat\nrate 3000000\nend\nend\n",
     "rate limit over"},
};

class MuxSettings : public testing::TestWithParam<SettingCase> {};

TEST_P(MuxSettings, AreRefusedAtOnceBeforeTheOutputExists) {
  const SettingCase& c = GetParam();
  ScratchDir dir;
  write_text(dir.file("m.txt"), c.mux_file);
  write_bytes(dir.file("d.dat"), Bytes(5000, 0x5A));
  GuardedRun run = run_kelmux_guarded({"m", "m.txt"}, dir.path(), {.timeout_seconds = 20});
  if (*c.message == '\0') {
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(first_program_mux_rate(read_bytes(dir.file("m.zms"))), c.program_rate);
    return;
  }
  EXPECT_EQ(run.result.status, 255);
  EXPECT_EQ(run.result.err, std::string("file name: m.zms\n") + c.message + "\n");
  EXPECT_FALSE(file_exists(dir.file("m.zms")));
  EXPECT_LT(run.seconds, kRefusalSeconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, MuxSettings, testing::ValuesIn(kSettingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// rate_bound of the system header right after the 14-byte pack header: 22
// bits from bit 49 of the system header.
std::uint32_t first_rate_bound(const Bytes& zms) {
  return ((std::uint32_t{zms[20]} & 0x7F) << 15) | (std::uint32_t{zms[21]} << 7) | (zms[22] >> 1);
}

// Pictures in the video as ffprobe counts them.
std::uint32_t ffprobe_frames(const std::string& path) {
  ProcessResult r =
      run_process({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                   "-show_entries", "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path});
  EXPECT_EQ(r.status, 0) << r.err;
  return static_cast<std::uint32_t>(std::stoul(r.out));
}

// ffmpeg writes MPEG-2 video by default with bit_rate_value all ones and no
// sequence end code: the checker keeps 13,107,150 bytes per second, which
// the 22-bit rate fields cannot carry.
TEST(MuxFfmpegDefaultVideo, IsCarriedAtItsAverageRateAndComesBackWhole) {
  ScratchDir dir;
  const Bytes video = read_bytes(media_path("hostile_ffmpeg_default.m2v"));
  write_bytes(dir.file("v.m2v"), video);
  ProcessResult info = run_kelmux({"i", "v.m2v"}, dir.path());
  EXPECT_NE(info.out.find("bit rate         :   13107150 (byte/sec)"), std::string::npos)
      << "the information report shows the header's rate\n"
      << info.out;

  // 48,000 Hz stereo 16-bit PCM: 192,000 bytes per second.
  std::filesystem::copy_file(media_path("sine_48k_stereo.wav"), dir.file("s.wav"));
  ASSERT_EQ(run_kelmux({"e", "s.wav", "s.ads"}, dir.path()).status, 0);
  write_text(dir.file("m.txt"),
             "zms\nstream video\ninput v.m2v\nend\nstream pcm\ninput s.ads\nend\nend\n");
  GuardedRun run = run_kelmux_guarded({"m", "m.txt", "out.zms"}, dir.path());
  ASSERT_EQ(run.result.status, 0) << run.result.err;

  const std::uint32_t frames = ffprobe_frames(dir.file("v.m2v"));
  ASSERT_GT(frames, 0u);
  const std::uint32_t video_rate = static_cast<std::uint32_t>(video.size() / frames) * 25;
  const Bytes zms = read_bytes(dir.file("out.zms"));
  EXPECT_EQ(first_program_mux_rate(zms), video_rate + 192000u);
  EXPECT_EQ(first_rate_bound(zms), video_rate + 192000u);

  ProcessResult probe =
      run_process({"ffprobe", "-v", "warning", "-show_streams", "out.zms"}, dir.path());
  EXPECT_EQ(probe.status, 0);
  EXPECT_EQ(probe.err, "");
  EXPECT_NE(probe.out.find("codec_name=mpeg2video"), std::string::npos) << probe.out;

  ProcessResult demux = run_kelmux({"d", "out.zms"}, dir.path());
  ASSERT_EQ(demux.status, 0) << demux.err;
  EXPECT_EQ(read_bytes(dir.file("out_video_0.m2v")), video);
  EXPECT_EQ(read_bytes(dir.file("out_pcm_0.ads")), read_bytes(dir.file("s.ads")));
}

// The bytes of a video up to its first group of pictures header: the
// sequence header and its extension.
Bytes sequence_headers_of(const Bytes& video) {
  const Bytes gop = {0x00, 0x00, 0x01, 0xB8};
  auto at = std::search(video.begin(), video.end(), gop.begin(), gop.end());
  return Bytes(video.begin(), at);
}

TEST(MuxVideoWithoutPictures, IsRefusedAsAnInvalidVideoStream) {
  ScratchDir dir;
  Bytes video = sequence_headers_of(read_bytes(media_path("hostile_ffmpeg_default.m2v")));
  ASSERT_FALSE(video.empty());
  video.insert(video.end(), {0x00, 0x00, 0x01, 0xB7});
  write_bytes(dir.file("v.m2v"), video);
  write_bytes(dir.file("d.dat"), Bytes(5000, 1));
  write_text(dir.file("m.txt"), "zms\nstream data\ninput d.dat\nrate 1000\nend\n"
                                "stream video\ninput v.m2v\nend\nend\n");
  GuardedRun run = run_kelmux_guarded({"m", "m.txt"}, dir.path());
  EXPECT_EQ(run.result.status, 255);
  EXPECT_EQ(run.result.err,
            "file name: v.m2v\ninvalid video stream\nm.txt (7) : invalid stream input file\n");
  EXPECT_FALSE(file_exists(dir.file("m.zms")));
  EXPECT_LT(run.seconds, kRefusalSeconds);
}

// The time stamps of the video packets, read by hand: every PES packet of
// stream 0xE0 (a start code no MPEG video payload holds) and its
// PTS_DTS_flags in the top bits of its eighth byte.
std::size_t video_packets_with_pts(const Bytes& zms) {
  const Bytes start = {0x00, 0x00, 0x01, 0xE0};
  std::size_t count = 0;
  for (auto at = zms.begin();
       (at = std::search(at, zms.end(), start.begin(), start.end())) != zms.end(); at += 4)
    count += (at[7] >> 6) != 0;
  return count;
}

TEST(MuxSinglePicture, LargerThan64KiBGetsOnePts) {
  ScratchDir dir;
  const Bytes video = read_bytes(media_path("hostile_one_picture.m2v"));
  ASSERT_GT(video.size(), 65536u);
  ASSERT_EQ(ffprobe_frames(media_path("hostile_one_picture.m2v")), 1u);
  write_bytes(dir.file("v.m2v"), video);
  write_text(dir.file("m.txt"), "zms\nstream video\ninput v.m2v\nend\nend\n");
  GuardedRun run = run_kelmux_guarded({"m", "m.txt"}, dir.path());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const Bytes zms = read_bytes(dir.file("m.zms"));
  EXPECT_EQ(video_packets_with_pts(zms), 1u);
  EXPECT_EQ(walk_program_stream(zms).stream(0xE0), video);
}

// The soft limit of open files a run may be given; 0 when the hard limit
// does not allow that many.
long open_files_allowed(long wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return 0;
  return limit.rlim_max == RLIM_INFINITY || static_cast<long>(limit.rlim_max) >= wanted ? wanted
                                                                                        : 0;
}

// The name of data file number (d0.dat, ...).
std::string data_name(const std::string& number) {
  std::string name = "d";
  name += number;
  name += ".dat";
  return name;
}

// n data files of 100 bytes, d0.dat ..., each its own stream at 100 bytes
// per second.
void write_data_streams(const ScratchDir& dir, int n) {
  std::string mux = "zms\n";
  for (int i = 0; i < n; ++i) {
    const std::string name = data_name(std::to_string(i));
    write_bytes(dir.file(name), Bytes(100, static_cast<std::uint8_t>(i)));
    mux += "stream data:" + std::to_string(i) + "\ninput " + name + "\nrate 100\nend\n";
  }
  write_text(dir.file("m.txt"), mux + "end\n");
}

TEST(MuxManyStreams, TenThousandDataStreamsStayInSmallMemory) {
  constexpr int kStreams = 10000;
  const long open_files = open_files_allowed(kStreams + 100);
  if (open_files == 0)
    GTEST_SKIP() << "the hard limit of open files is below " << kStreams + 100;
  ScratchDir dir;
  write_data_streams(dir, kStreams);
  GuardedRun run = run_kelmux_guarded({"m", "m.txt"}, dir.path(), {.open_files = open_files});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's own memory would count
  EXPECT_LT(run.peak_kib, 64 * 1024);
#endif
  // A few of the streams, taken back out, are their inputs.
  const int kept[] = {0, 1, 4999, kStreams - 1};
  std::vector<std::string> args{"d"};
  for (int i : kept)
    args.push_back("-data:" + std::to_string(i));
  args.push_back("m.zms");
  ProcessResult demux = run_kelmux(args, dir.path());
  ASSERT_EQ(demux.status, 0) << demux.err;
  for (int i : kept)
    EXPECT_EQ(read_bytes(dir.file("m_data_" + std::to_string(i) + ".dat")),
              Bytes(100, static_cast<std::uint8_t>(i)))
        << "stream " << i;
}

TEST(MuxManyStreams, RunningOutOfFileDescriptorsSaysSo) {
  ScratchDir dir;
  write_data_streams(dir, 100);
  GuardedRun run = run_kelmux_guarded({"m", "m.txt"}, dir.path(), {.open_files = 32});
  EXPECT_EQ(run.result.status, 255);
  // The stream whose input could not be opened, named on the line of its
  // input (stream n's block starts on line 2 + 4n).
  int stream = -1;
  ASSERT_EQ(std::sscanf(run.result.err.c_str(), "file name: d%d.dat", &stream), 1)
      << run.result.err;
  EXPECT_EQ(run.result.err, "file name: " + data_name(std::to_string(stream)) +
                                "\noperation failed\ntoo many open files\nm.txt (" +
                                std::to_string(3 + 4 * stream) + ") : invalid stream input file\n");
  EXPECT_TRUE(file_exists(dir.file(data_name(std::to_string(stream)))));
  EXPECT_FALSE(file_exists(dir.file("m.zms")));
  EXPECT_LT(run.seconds, kRefusalSeconds);
}

} // namespace
