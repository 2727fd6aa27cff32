// Real data through the multiplexer: ffmpeg-made MPEG-2 video (with and
// without B-pictures), our own ADS files (PCM and ADPCM) and DUV file, and a
// data file. The program stream is walked pack by
// pack, judged by ffprobe, copied back by ffmpeg and demultiplexed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mux.h"
#include "engine/mux_core.h"
#include "engine/mux_file.h"
#include "engine/record.h"
#include "engine/temp_file.h"
#include "engine/video/mpeg_video_check.h"
#include "tests/mux/ps_walk.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_sink.h"

namespace {

// Builds one multiplex for the whole suite and checks it from several sides. The suite set-up
// encodes the ADS and DUV inputs, writes a mux script naming all inputs, runs the job and keeps
// the bytes, the pack walk and the job's figures behind g_mux. The tests only read that shared
// state, so their order does not matter. Inputs, job figures and last packs are separate vectors
// matched by index, so script order and job order must agree.
struct Input {
  const char* kind; // mux file kind word
  unsigned number;
  std::uint32_t stream_id;
  std::uint32_t sub_stream_id;
  std::string path;
  const char* demux_name; // name the demultiplexer gives, after "zms_"
};

// The multiplex every test looks at, made once.
struct Multiplex {
  // The output and the encoded inputs lie in here, so it has to live as long as the tests that
  // read them again.
  ScratchDir dir;
  std::vector<Input> inputs;
  std::string zms;
  Bytes bytes;
  PsWalk walk;
  // Copied from the job after the run.
  std::uint32_t program_rate = 0;
  // One entry per job input; the tests index it with the position in inputs.
  std::vector<std::uint32_t> rates;
  std::vector<double> start_times;
  std::vector<std::uint32_t> first_units;
};

Multiplex* g_mux = nullptr;
const std::uint8_t kProgramEndMark[4] = {0x00, 0x00, 0x01, 0xB9};

// Runs kelmux: what it said when it failed, else nothing.
std::string kelmux_failure(const std::vector<std::string>& args) {
  // The status is appended even when the error text is empty, so a failed run never looks like
  // success. Comparing with "" makes the assertion print the reason.
  ProcessResult r = run_kelmux(args);
  return r.status == 0 ? std::string() : r.err + "(status " + std::to_string(r.status) + ")";
}

class MuxMediaTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test_sink_reset();
    // Stored before the first assertion, since a failed ASSERT returns from this function and the
    // tear-down must still find the object to delete.
    g_mux = new Multiplex;
    Multiplex& m = *g_mux;
    const std::string wav = media_path("sine_48k_stereo.wav");
    ASSERT_EQ(kelmux_failure({"e", "-o", wav, m.dir.file("pcm.ads")}), "");
    ASSERT_EQ(kelmux_failure({"e", "-o", "-a", wav, m.dir.file("adpcm.ads")}), "");
    ASSERT_EQ(kelmux_failure({"c", "-o", media_path("intra_176x144.m2v"), m.dir.file("v.duv")}),
              "");

    // Video streams have their own stream id, 0xE0 plus the number. The other four share 0xBD and
    // differ only in the sub-stream id, whose low digits hold the number: adpcm 1 is 0xFFA10001.
    m.inputs = {
        {"video", 0, 0xE0, 0, media_path("mux_ibp_352x288.m2v"), "video_0.m2v"},
        {"video", 3, 0xE3, 0, media_path("intra_176x144.m2v"), "video_3.m2v"},
        {"pcm", 0, 0xBD, 0xFFA00000, m.dir.file("pcm.ads"), "pcm_0.ads"},
        {"adpcm", 1, 0xBD, 0xFFA10001, m.dir.file("adpcm.ads"), "lom_1.ads"},
        {"data", 2, 0xBD, 0xFF900002, media_path("mux_data.bin"), "data_2.dat"},
        {"duv", 0, 0xBD, 0xFFC00000, m.dir.file("v.duv"), "duv_0.duv"},
    };

    std::ostringstream text;
    text << "zms\n";
    for (const Input& in : m.inputs) {
      text << "stream " << in.kind << ":" << in.number << "\n input \"" << in.path << "\"\n";
      // Only the data and DUV streams are given a rate here; the rates of all inputs are read back
      // from the job after the run.
      if (in.sub_stream_id == 0xFF900002 || in.sub_stream_id == 0xFFC00000)
        text << " rate 30000\n";
      text << "end\n";
    }
    text << "end\n";
    std::string mux_path = m.dir.file("movie.mux");
    write_text(mux_path, text.str());

    MuxJob* raw = nullptr;
    ASSERT_EQ(mux_job_create(&raw), 0);
    // Takes ownership at once, so the job is destroyed when a later assertion returns early too.
    RecordPtr<MuxJob, mux_job_destroy> job(raw);
    ASSERT_TRUE(mux_file_parse(mux_path.c_str(), job.get())) << test_sink().errors;
    m.zms = m.dir.file("zms.zms");
    ASSERT_EQ(mux_run(job.get(), m.zms.c_str(), 0), 0);
    m.program_rate = job->rate;
    for (const MuxInput* in : job->inputs) {
      m.rates.push_back(in->rate);
      m.start_times.push_back(in->start_time);
      m.first_units.push_back(in->first_unit_size);
    }
    m.bytes = read_bytes(m.zms);
    m.walk = walk_program_stream(m.bytes);
  }
  static void TearDownTestSuite() {
    delete g_mux;
    g_mux = nullptr;
  }
  // A fatal failure here keeps the test body from running, so the tests may dereference g_mux
  // unchecked.
  void SetUp() override { ASSERT_NE(g_mux, nullptr); }
};

// The pack in which each input's last packet lies.
std::vector<std::size_t> last_packs(const Multiplex& m) {
  // The walk keeps packets in file order, so back() is the last one. An input without packets
  // yields 0, the same as one that ended in the first pack.
  std::vector<std::size_t> out;
  for (const Input& in : m.inputs) {
    auto packets = m.walk.of(in.stream_id, in.sub_stream_id);
    out.push_back(packets.empty() ? 0 : packets.back()->pack);
  }
  return out;
}

TEST_F(MuxMediaTest, PacksOfThePackSizeWithSystemHeadersAndEndCode) {
  const Multiplex& m = *g_mux;
  const PsWalk& w = m.walk;
  ASSERT_GT(w.packs.size(), 20u);
  // The 4 extra bytes are the end code: 21 packs would give 21 x 16384 + 4 = 344068 bytes.
  EXPECT_EQ(m.bytes.size(), w.packs.size() * 16384 + 4);
  EXPECT_TRUE(std::equal(m.bytes.end() - 4, m.bytes.end(), kProgramEndMark));
  std::vector<std::size_t> finished = last_packs(m);
  std::size_t last = *std::max_element(finished.begin(), finished.end());
  EXPECT_EQ(last + 1, w.packs.size());
  for (std::size_t i = 0; i < w.packs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.packs[i].offset, i * 16384);
    EXPECT_EQ(w.packs[i].size, 16384u);
    // A system header in the first pack and in the pack after each finish.
    bool after_finish = i > 0 && std::count(finished.begin(), finished.end(), i - 1) > 0;
    EXPECT_EQ(w.packs[i].header.system_header_length != 0, i == 0 || after_finish);
    // The rate drops by the rates of the streams finished before the pack.
    std::uint32_t rate = 0;
    unsigned video = 0;
    for (std::size_t s = 0; s < m.inputs.size(); ++s) {
      // An input still counts in the pack that holds its last packet. If that is pack 7, its rate
      // is part of the sum for pack 7 and gone from pack 8.
      if (finished[s] >= i) {
        rate += m.rates[s];
        video += m.inputs[s].stream_id != 0xBD;
      }
    }
    EXPECT_EQ(w.packs[i].header.program_mux_rate, rate);
    if (w.packs[i].header.system_header_length != 0) {
      EXPECT_EQ(w.packs[i].header.system_header.rate_bound, rate);
      EXPECT_EQ(w.packs[i].header.system_header.video_bound, video);
    }
  }
  // No input can have finished before pack 0, so its rate is the sum of them all.
  EXPECT_EQ(w.packs[0].header.program_mux_rate, m.program_rate);
  EXPECT_EQ(w.packs[0].header.system_header.entry_count, 2);
}

TEST_F(MuxMediaTest, EveryInputComesBackByteExact) {
  const Multiplex& m = *g_mux;
  for (const Input& in : m.inputs) {
    SCOPED_TRACE(in.path);
    // Payloads are joined without packet headers, so equality shows that no byte was lost, added
    // or moved. For ADS and DUV this covers the file's own header as well.
    EXPECT_EQ(m.walk.stream(in.stream_id, in.sub_stream_id), read_bytes(in.path));
  }
}

std::vector<PictureIndexRecord> picture_index(const std::string& video) {
  // The checker writes its index to a temporary file, which is read back record by record until a
  // read returns non-zero. EXPECT is used because ASSERT cannot return from a function with a
  // value.
  TempFile index;
  EXPECT_EQ(index.create(), 0);
  VideoCheckReport report{};
  EXPECT_GE(mpeg_video_check(video.c_str(), index.path().c_str(), &report), 0);
  EngineFile* file = nullptr;
  EXPECT_EQ(open_read(index.path().c_str(), &file), 0);
  EngineFilePtr owned(file);
  std::vector<PictureIndexRecord> records;
  PictureIndexRecord r{};
  while (picture_index_read(file, &r) == 0)
    records.push_back(r);
  return records;
}

// ffmpeg's specifier of a video stream: its id is the start code 0x1E0 + n.
std::string ffmpeg_stream(const Input& in) { return "i:" + std::to_string(0x100 + in.stream_id); }

// Expected stamps: a packet carries the times of the first picture whose
// start code lies in its payload, shifted by the initial delay and the
// stream's start offset.
TEST_F(MuxMediaTest, VideoTimeStampsAreThePictureTimesPlusOffsets) {
  const Multiplex& m = *g_mux;
  double delay = 0.0;
  // Each input adds the time its first unit takes at the program rate, counted as at least 4096
  // bytes: a unit of 1500 counts as 4096, one of 9000 as 9000.
  for (std::size_t s = 0; s < m.inputs.size(); ++s)
    delay += mux_byte_ticks(std::max<std::uint32_t>(4096, m.first_units[s]), m.program_rate);
  double latest = *std::max_element(m.start_times.begin(), m.start_times.end());

  for (std::size_t s = 0; s < m.inputs.size(); ++s) {
    const Input& in = m.inputs[s];
    SCOPED_TRACE(in.path);
    // The stream with the latest start time gets offset 0. With start times 0.0 and 0.5 s, the
    // first is shifted by half a second of clock ticks.
    double offset = (latest - m.start_times[s]) * kMuxClockRate;
    auto packets = m.walk.of(in.stream_id, in.sub_stream_id);
    ASSERT_FALSE(packets.empty());
    if (in.stream_id == 0xBD) {
      // Other streams: a PTS from the stream's byte clock.
      EXPECT_EQ(packets[0]->pes.pts_dts_flags, 2u);
      EXPECT_EQ(walk_pts(packets[0]->pes), mux_time_90khz(delay + offset));
      continue;
    }
    std::vector<PictureIndexRecord> pictures = picture_index(in.path);
    ASSERT_GT(pictures.size(), 9u);
    std::size_t next = 0;
    std::uint64_t position = 0;
    std::size_t stamped = 0;
    for (const WalkPacket* p : packets) {
      // Drops pictures that began in earlier packets. With pictures at 0, 1000 and 5000 and
      // payloads of 2000 bytes, the first packet takes picture 0, the second skips 0 and 1000 and
      // has no stamp, and the third takes 5000.
      while (next < pictures.size() && pictures[next].offset < position)
        ++next;
      std::uint64_t end = position + p->payload.size();
      position = end;
      if (next == pictures.size() || pictures[next].offset >= end) {
        EXPECT_EQ(p->pes.pts_dts_flags, 0u);
        continue;
      }
      const PictureIndexRecord& pic = pictures[next];
      double pts = pic.presentation_time * kMuxClockRate + offset + delay;
      double dts = pic.decoding_time * kMuxClockRate + offset + delay;
      // Flag 3 means PTS and DTS, 2 means PTS alone. Both sums add the same terms in the same
      // order, so equal picture times compare equal exactly.
      EXPECT_EQ(p->pes.pts_dts_flags, pts != dts ? 3u : 2u);
      EXPECT_EQ(walk_pts(p->pes), mux_time_90khz(pts));
      if (pts != dts) {
        EXPECT_EQ(walk_dts(p->pes), mux_time_90khz(dts));
      }
      ++stamped;
    }
    // Small pictures share packets; only the first in a packet is stamped.
    EXPECT_GE(stamped, 10u);
  }
}

TEST_F(MuxMediaTest, FfprobeReadsTheStreamAndItsTimeStamps) {
  const Multiplex& m = *g_mux;
  for (const Input& in : m.inputs) {
    if (in.stream_id == 0xBD)
      continue;
    SCOPED_TRACE(in.path);
    std::string selector = ffmpeg_stream(in);
    ProcessResult r = run_process({"ffprobe", "-v", "error", "-select_streams", selector,
                                   "-show_entries", "packet=pts,dts", "-of", "csv=p=0", m.zms});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Being a set, it also shows that no two packets share a pair of times: a repeated line would
    // leave it smaller than the picture count.
    std::set<std::string> probed;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      probed.insert(line);
    std::size_t frames = picture_index(in.path).size();
    EXPECT_EQ(probed.size(), frames);
    // Every time stamp we wrote is a packet time of ffprobe.
    for (const WalkPacket* p : m.walk.of(in.stream_id)) {
      if (p->pes.pts_dts_flags < 2)
        continue;
      std::uint64_t pts = walk_pts(p->pes);
      // A header without a DTS means that decoding and presentation coincide, while the probed
      // line has both fields, so the PTS is used twice.
      std::uint64_t dts = p->pes.pts_dts_flags == 3 ? walk_dts(p->pes) : pts;
      std::string line = std::to_string(pts) + "," + std::to_string(dts);
      EXPECT_EQ(probed.count(line), 1u) << line;
    }
  }
}

TEST_F(MuxMediaTest, FfmpegStreamCopyGivesTheVideoBack) {
  const Multiplex& m = *g_mux;
  for (const Input& in : m.inputs) {
    if (in.stream_id == 0xBD)
      continue;
    SCOPED_TRACE(in.path);
    std::string selector = ffmpeg_stream(in);
    std::string out = m.dir.file(std::string("copy_") + in.demux_name);
    // Stream copy passes the coded pictures on without encoding them again, which is why the raw
    // video output can be compared byte for byte.
    ProcessResult r =
        run_process({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", m.zms,
                     "-map", selector, "-c", "copy", "-f", "mpeg2video", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_bytes(out), read_bytes(in.path));
  }
}

TEST_F(MuxMediaTest, DemultiplexerGivesEveryInputBack) {
  const Multiplex& m = *g_mux;
  // A directory of its own keeps the demultiplexed files apart from the shared inputs and the
  // copies.
  ScratchDir out;
  ProcessResult r = run_kelmux({"d", "-d", out.path(), m.zms});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Input& in : m.inputs) {
    SCOPED_TRACE(in.path);
    EXPECT_EQ(read_bytes(out.file(std::string("zms_") + in.demux_name)), read_bytes(in.path));
  }
}

TEST_F(MuxMediaTest, DuvInputIsCarried) {
  auto packets = g_mux->walk.of(0xBD, 0xFFC00000);
  ASSERT_FALSE(packets.empty());
  // Counts every byte before the payload, sub-stream id included, so a changed header layout shows
  // here even when the payload is right.
  EXPECT_EQ(packets[0]->header, 23u);
}

} // namespace
