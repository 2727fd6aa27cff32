// The limits a multiplex must keep: packs that can hold their headers and a
// packet of every stream, rates that fit 22 bits, a video with pictures and
// a usable rate; all checked before the output exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mux.h"
#include "engine/mux_core.h"
#include "tests/mux/job_helpers.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_sink.h"

namespace {

EngineResult no_read(void*, MuxStreamState*, PesHeader*, std::uint8_t*, std::uint32_t,
                     std::uint32_t* count) {
  *count = 0;
  return 1;
}

MuxCoreConfig packs_of(std::uint32_t max_pack, std::uint32_t rate = 100000) {
  return {kMuxCoreConfigSize, nullptr, no_read, nullptr, max_pack, max_pack, rate};
}

// A data stream (no buffer size) or, with a buffer size, one the system
// header lists; stream ids count up with n.
MuxStreamSettings stream_of(std::uint32_t n, std::uint32_t min_packet, std::uint32_t buffer_size) {
  MuxStreamSettings s{};
  s.size = kMuxStreamSettingsSize;
  s.stream_id = buffer_size != 0 ? 0xE0 + n % 16 : 0xBD;
  s.sub_stream_id = buffer_size != 0 ? 0 : 0xFF900000 + n;
  s.min_packet_size = min_packet;
  s.max_packet_size = min_packet;
  s.rate = 100;
  s.buffer_size = buffer_size;
  return s;
}

std::vector<MuxStreamSettings> streams_of(std::uint32_t count, std::uint32_t min_packet,
                                          std::uint32_t buffer_size) {
  std::vector<MuxStreamSettings> streams;
  for (std::uint32_t n = 0; n < count; ++n)
    streams.push_back(stream_of(n, min_packet, buffer_size));
  return streams;
}

TEST(MuxLimits, ProgramRateMustFit22Bits) {
  const std::pair<std::uint32_t, EngineResult> cases[] = {
      {4194303, 0}, {4194304, ERR_RATE_LIMIT_OVER}, {0, ERR_INVALID_PARAMETER}};
  for (const auto& [rate, result] : cases) {
    const MuxCoreConfig config = packs_of(16384, rate);
    EXPECT_EQ(mux_core_check_config(&config), result) << rate;
  }
}

struct FitCase {
  const char* name;
  std::uint32_t max_pack;
  std::uint32_t streams;
  std::uint32_t min_packet;
  std::uint32_t buffer_size;
  EngineResult result;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

// By hand: a pack header is 14 bytes, a system header 12 and 3 per stream
// with a buffer size, at most 64 of them; a padding packet is 6 bytes.
const FitCase kFitCases[] = {
    {"data_stream_headers_and_padding", 32, 1, 6, 0, 0}, // 14 + 12 + 6
    {"data_stream_one_byte_short", 31, 1, 6, 0, ERR_INVALID_PARAMETER},
    {"packet_filling_the_room", 2048, 1, 2022, 0, 0}, // 2048 - 26
    {"packet_one_byte_over", 2048, 1, 2023, 0, ERR_INVALID_PARAMETER},
    {"video_entry_in_the_system_header", 2048, 1, 2019, 1 << 20, 0}, // 2048 - 29
    {"video_packet_one_byte_over", 2048, 1, 2020, 1 << 20, ERR_INVALID_PARAMETER},
    {"sixty_four_entries_at_most", 224, 70, 6, 1 << 20, 0}, // 14 + 12 + 192 + 6
    {"sixty_four_entries_one_byte_short", 223, 70, 6, 1 << 20, ERR_INVALID_PARAMETER},
};

class MuxPackFit : public testing::TestWithParam<FitCase> {};

TEST_P(MuxPackFit, PacksHoldTheirHeadersAndEveryStreamsSmallestPacket) {
  const FitCase& c = GetParam();
  const MuxCoreConfig config = packs_of(c.max_pack);
  EXPECT_EQ(mux_core_check_streams(&config, streams_of(c.streams, c.min_packet, c.buffer_size)),
            c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, MuxPackFit, testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MuxLimits, CoreRunRefusesPacksThatCannotCarryItsStreams) {
  ScratchDir dir;
  const MuxCoreConfig config = packs_of(31);
  MuxCore* core = nullptr;
  ASSERT_EQ(mux_core_open(dir.file("out.zms").c_str(), 1, &config, &core), 0);
  const MuxStreamSettings data = stream_of(0, 6, 0);
  ASSERT_EQ(mux_core_add_stream(core, &data), 0);
  EXPECT_EQ(mux_core_run(core), ERR_INVALID_PARAMETER);
  EXPECT_EQ(mux_core_close(core), 0);
  EXPECT_TRUE(read_bytes(dir.file("out.zms")).empty());
}

// A job of one data input with the packet sizes given.
JobPtr data_job(const ScratchDir& dir, std::uint32_t min_packet, std::uint32_t max_packet) {
  write_bytes(dir.file("d.dat"), Bytes(5000, 7));
  JobPtr job = new_job();
  MuxInput* input = nullptr;
  EXPECT_EQ(mux_job_add_stream(job.get(), 0xBD, 0xFF900000, &input), 0);
  EXPECT_EQ(mux_input_open(input, dir.file("d.dat").c_str()), 0);
  input->rate = 1000;
  input->min_packet_size = min_packet;
  input->max_packet_size = max_packet;
  return job;
}

TEST(MuxLimits, RefusedJobLeavesNoOutputAndEndsItsPhase) {
  ScratchDir dir;
  JobPtr job = data_job(dir, 16384, 16384);
  test_sink_reset();
  EXPECT_EQ(mux_run(job.get(), dir.file("out.zms").c_str(), 1), ERR_INVALID_PARAMETER);
  EXPECT_FALSE(file_exists(dir.file("out.zms")));
  EXPECT_EQ(test_sink().begins, 0);
  EXPECT_EQ(test_sink().ends, 1);
}

TEST(MuxLimits, RatesAddingUpPast22BitsAreRefusedBeforeTheOutput) {
  ScratchDir dir;
  JobPtr job = data_job(dir, 0, 0);
  job->inputs[0]->rate = 3000000;
  MuxInput* second = nullptr;
  ASSERT_EQ(mux_job_add_stream(job.get(), 0xBD, 0xFF900001, &second), 0);
  ASSERT_EQ(mux_input_open(second, dir.file("d.dat").c_str()), 0);
  second->rate = 3000000;
  EXPECT_EQ(mux_run(job.get(), dir.file("out.zms").c_str(), 1), ERR_RATE_LIMIT_OVER);
  EXPECT_EQ(job->rate, 0u); // no program rate was cut from the sum
  EXPECT_FALSE(file_exists(dir.file("out.zms")));
}

MuxInput* open_video(MuxJob* job, const std::string& path, EngineResult expected = 0) {
  MuxInput* input = nullptr;
  EXPECT_EQ(mux_job_add_stream(job, 0xE0, 0, &input), 0);
  EXPECT_EQ(mux_input_open(input, path.c_str()), expected);
  return input;
}

TEST(MuxVideoInput, SinglePictureEndsAtTheEndOfTheVideo) {
  const std::string video = media_path("hostile_one_picture.m2v");
  JobPtr job = new_job();
  MuxInput* input = open_video(job.get(), video);
  EXPECT_EQ(input->first_unit_size, read_bytes(video).size());
}

TEST(MuxVideoInput, WithoutPicturesIsAnInvalidVideoStream) {
  ScratchDir dir;
  // 352 x 288 at 25 frames per second, bit_rate_value 400, vbv_buffer_size_value 28; then the
  // sequence end code.
  write_bytes(dir.file("v.m2v"), {0x00, 0x00, 0x01, 0xB3, 0x16, 0x01, 0x20, 0x13, 0x00, 0x64, 0x20,
                                  0xE0, 0x00, 0x00, 0x01, 0xB7});
  JobPtr job = new_job();
  MuxInput* input = open_video(job.get(), dir.file("v.m2v"), ERR_INVALID_VIDEO_STREAM);
  EXPECT_TRUE(input->index_path.empty()); // no picture index left behind
}

TEST(MuxVideoInput, WithoutRateInItsHeaderTakesItsAverage) {
  const std::string video = media_path("hostile_ffmpeg_default.m2v");
  ProcessResult frames =
      run_process({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                   "-show_entries", "stream=nb_read_frames", "-of", "default=nw=1:nk=1", video});
  ASSERT_EQ(frames.status, 0) << frames.err;
  JobPtr job = new_job();
  MuxInput* input = open_video(job.get(), video);
  // (bytes / pictures) x 25 pictures per second.
  EXPECT_EQ(input->rate, read_bytes(video).size() / std::stoul(frames.out) * 25);
}

} // namespace
