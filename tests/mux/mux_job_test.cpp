// The mux job: per-kind opening of inputs, the temporary picture index, the
// run's phase and progress, cancelling, and what each kind contributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/ads_file.h"
#include "engine/byte_order.h"
#include "engine/mux.h"
#include "engine/ps_syntax.h"
#include "engine/record.h"
#include "engine/temp_file.h"
#include "engine/video/mpeg_video_check.h"
#include "tests/mux/job_helpers.h"
#include "tests/mux/ps_walk.h"
#include "tests/support/files.h"
#include "tests/support/test_sink.h"

namespace {

// The tests add streams to a job by id, open a file for each one and run the job into a scratch
// file. Opening fills an input's size, rate and similar figures from its file; the run then checks
// rates and sizes, reports its phase and progress to the test sink and writes the program stream.
// This order matters, because values a test sets on an input, such as a rate for plain data, go in
// after opening and before the run. The sink is shared, so it is cleared before each test and
// wherever earlier output would disturb a comparison.
MuxInput* add(MuxJob* job, std::uint32_t stream_id, std::uint32_t sub_stream_id) {
  MuxInput* input = nullptr;
  EXPECT_EQ(mux_job_add_stream(job, stream_id, sub_stream_id, &input), 0);
  return input;
}

// An ADS file of a PCM header with body_size bytes of body and extra bytes
// after it.
Bytes ads_file(std::uint32_t body_size, std::size_t extra) {
  AdsHeader h{};
  h.format = ADS_FORMAT_ADPCM;
  h.sampling_rate = 48000;
  h.channels = 2;
  h.interleave_size = 256;
  h.loop_start = h.loop_end = kAdsNoLoop;
  h.body_size = body_size;
  // The whole buffer is filled first and the header is then written over its start, so body and
  // extra bytes are all 0x11.
  Bytes bytes(kAdsHeaderSize + body_size + extra, 0x11);
  ads_header_write(h, bytes.data());
  return bytes;
}

class MuxJobTest : public ::testing::Test {
protected:
  void SetUp() override { test_sink_reset(); }
  ScratchDir dir_;
};

TEST_F(MuxJobTest, AddStreamRefusesDuplicateIds) {
  JobPtr job = new_job();
  add(job.get(), 0xBD, SUBSTREAM_PCM + 1);
  add(job.get(), 0xBD, SUBSTREAM_ADPCM + 1);
  // A value that is not null, so the check below proves that the refused call itself sets the
  // pointer to null.
  MuxInput* again = reinterpret_cast<MuxInput*>(1);
  EXPECT_EQ(mux_job_add_stream(job.get(), 0xBD, SUBSTREAM_PCM + 1, &again), MUX_DUPLICATE_STREAM);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(job->inputs.size(), 2u);
}

TEST_F(MuxJobTest, VideoInputTakesTheCheckFiguresAndATemporaryIndex) {
  const std::string video = media_path("mux_ibp_352x288.m2v");
  VideoCheckReport report{};
  // The test runs the same check with an index file of its own, which gives it figures to compare
  // the opened input with.
  TempFile own_index;
  ASSERT_EQ(own_index.create(), 0);
  // Results above 0 also count as success here, unlike the calls compared with 0.
  ASSERT_GE(mpeg_video_check(video.c_str(), own_index.path().c_str(), &report), 0);
  PictureIndexRecord first{}, second{};
  ASSERT_EQ(picture_index_read(own_index.file(), &first), 0);
  // Each read moves on through the file, so the second call returns the second picture's record.
  ASSERT_EQ(picture_index_read(own_index.file(), &second), 0);

  // Drops what the test's own check reported, so that only the caption of the opening is compared.
  test_sink_reset();
  JobPtr job = new_job();
  MuxInput* input = add(job.get(), 0xE2, 0);
  ASSERT_EQ(mux_input_open(input, video.c_str()), 0);
  EXPECT_EQ(test_sink().captions, std::vector<std::string>{"check mpeg video stream..."});
  EXPECT_EQ(input->rate, report.bit_rate);
  // The buffer is the video's own plus a fixed 6144 bytes.
  EXPECT_EQ(input->buffer_size, report.vbv_buffer_size + 6144);
  EXPECT_EQ(input->start_time, report.first_presentation_time);
  EXPECT_EQ(input->size, read_bytes(video).size());
  // The index has been read whole and its temporary file removed.
  EXPECT_TRUE(input->index_path.empty());
  EXPECT_EQ(input->index.records.size(), report.frames);
  // The second picture's offset.
  EXPECT_EQ(input->first_unit_size, second.offset);
}

TEST_F(MuxJobTest, FailedOpeningsOfEveryKind) {
  const std::string text = dir_.file("t.txt");
  write_text(text, "not a stream at all");
  struct OpenCase {
    std::uint32_t stream_id, sub_stream_id;
    std::string path;
    EngineResult result;
  };
  // The last two rows name a file that exists, so only their ids can be at fault. Adding a stream
  // accepts such ids; they are refused when the input is opened.
  const OpenCase cases[] = {
      {0xE0, 0, text, ERR_INVALID_VIDEO_STREAM},
      {0xE0, 0, dir_.file("none.m2v"), ERR_FILE_NOT_EXIST},
      {0xBD, SUBSTREAM_PCM, text, ERR_INVALID_HEK_FILE},
      {0xBD, SUBSTREAM_DUV, dir_.file("none.duv"), ERR_FILE_NOT_EXIST},
      {0xBD, 0x12340000, text, ERR_INVALID_PARAMETER},
      {0xC0, 0, text, ERR_INVALID_PARAMETER},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.path);
    JobPtr job = new_job();
    MuxInput* input = add(job.get(), c.stream_id, c.sub_stream_id);
    EXPECT_EQ(mux_input_open(input, c.path.c_str()), c.result);
    // A failed video check leaves no picture index behind.
    EXPECT_TRUE(input->index_path.empty());
  }
}

TEST_F(MuxJobTest, AdsInputIsCarriedWholeUpToItsBodySize) {
  write_bytes(dir_.file("s.ads"), ads_file(1000, 77));
  JobPtr job = new_job();
  MuxInput* input = add(job.get(), 0xBD, SUBSTREAM_ADPCM + 4);
  ASSERT_EQ(mux_input_open(input, dir_.file("s.ads").c_str()), 0);
  // 48000 samples x 2 channels x 16 bytes per 28 samples is 54857.14, with the fraction cut off.
  EXPECT_EQ(input->rate, 54857u);
  // The header's 40 bytes and the 1000 of the body; the 77 bytes after the body are not part of
  // the input.
  EXPECT_EQ(input->size, 1040u);

  std::string out = dir_.file("o.zms");
  ASSERT_EQ(mux_run(job.get(), out.c_str(), 0), 0);
  PsWalk walk = walk_program_stream(read_bytes(out));
  Bytes whole = ads_file(1000, 77);
  // Cuts the expected bytes to the same 1040, since the extra bytes must not reach the output.
  whole.resize(1040);
  EXPECT_EQ(walk.stream(0xBD, SUBSTREAM_ADPCM + 4), whole);
  // The job had no rate of its own, so the run fills in the sum of its streams, here a single one.
  EXPECT_EQ(job->rate, 54857u);
  EXPECT_EQ(job->total_size, 1040u);
  // Progress counts the bytes of the inputs, without the pack and packet headers, so it ends
  // exactly at the total.
  EXPECT_EQ(job->done_size, 1040u);
  EXPECT_EQ(test_sink().captions, std::vector<std::string>{"start mux..."});
  EXPECT_EQ(test_sink().ends, 1);
  EXPECT_TRUE(test_sink().progress_in_phase);
  EXPECT_EQ(test_sink().last_current, 1040u);
  EXPECT_EQ(test_sink().last_total, 1040u);
}

TEST_F(MuxJobTest, CancelStopsTheRunAndLeavesNoOutput) {
  write_bytes(dir_.file("d.bin"), Bytes(100000, 0x33));
  JobPtr job = new_job();
  MuxInput* input = add(job.get(), 0xBD, SUBSTREAM_DATA);
  ASSERT_EQ(mux_input_open(input, dir_.file("d.bin").c_str()), 0);
  // Plain data has no rate in its file, and a stream with rate 0 is refused, so the run would end
  // before it could be cancelled.
  input->rate = 50000;
  // The third time the engine asks whether to stop, the sink says yes; the 100000 bytes keep the
  // run going until then.
  test_sink().abort_at_poll = 3;
  std::string out = dir_.file("o.zms");
  EXPECT_EQ(mux_run(job.get(), out.c_str(), 0), ERR_ABORTED);
  EXPECT_EQ(test_sink().begins, 1);
  EXPECT_EQ(test_sink().ends, 1);
  // Only the input is left: the partly written output has been removed.
  EXPECT_EQ(dir_.list(), std::vector<std::string>{"d.bin"});
}

TEST_F(MuxJobTest, RunErrorsEndThePhaseToo) {
  write_bytes(dir_.file("d.bin"), Bytes(10, 1));
  struct RunCase {
    const char* name;
    std::uint32_t job_rate, stream_rate, min_pack, max_pack, min_packet, max_packet;
    EngineResult result;
  };
  // After the name come the job's rate, the stream's rate, the smallest and largest pack and the
  // smallest and largest packet. In "rate over" the stream wants 101 of a program rate of 100. The
  // two half-set rows succeed although 70000 is refused when both pack sizes are given.
  const RunCase cases[] = {
      {"no rate anywhere", 0, 0, 0, 0, 0, 0, ERR_INVALID_PARAMETER},
      {"stream rate 0", 100, 0, 0, 0, 0, 0, ERR_INVALID_PARAMETER},
      {"rate over", 100, 101, 0, 0, 0, 0, ERR_RATE_LIMIT_OVER},
      {"pack too large", 0, 100, 2048, 70000, 0, 0, ERR_INVALID_PARAMETER},
      // One pack size of 0 makes both 16384; one packet size 0 makes both defaults.
      {"half pack sizes", 0, 100, 0, 70000, 0, 0, 0},
      {"half packet sizes", 0, 100, 0, 0, 0, 20, 0},
      {"packet below header", 0, 100, 0, 0, 10, 20, ERR_MULTIPLEX},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_sink_reset();
    JobPtr job = new_job();
    MuxInput* input = add(job.get(), 0xBD, SUBSTREAM_DATA);
    ASSERT_EQ(mux_input_open(input, dir_.file("d.bin").c_str()), 0);
    // Set after opening, so that the row's values are the ones the run sees, zeros included.
    job->rate = c.job_rate;
    job->min_pack_size = c.min_pack;
    job->max_pack_size = c.max_pack;
    input->rate = c.stream_rate;
    input->min_packet_size = c.min_packet;
    input->max_packet_size = c.max_packet;
    EXPECT_EQ(mux_run(job.get(), dir_.file("o.zms").c_str(), 1), c.result);
    // Holds for each row, refused or not: the phase ends exactly once.
    EXPECT_EQ(test_sink().ends, 1);
  }
}

} // namespace
