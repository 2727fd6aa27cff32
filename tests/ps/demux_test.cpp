// The demultiplexer over hand-built program streams: what it writes, counts
// and reports, its selection and single-video mode, and how each kind of
// broken input ends the run.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "engine/demux.h"
#include "engine/output_path.h"
#include "engine/zms_reader.h"
#include "tests/ps/ps_stream.h"
#include "tests/support/files.h"
#include "tests/support/test_sink.h"

namespace {

using ps_test::payload;
using ps_test::StreamBuilder;
using DemuxJobPtr = RecordPtr<DemuxJob, demux_job_destroy>;

// Two packs with every kind of stream: video 1 and 0, audio 2, DUV 1,
// PCM 2, ADPCM 3, data 4, a sub-stream id of no kind, padding, and a private
// stream 2 packet longer than the 256 bytes a header is parsed over.
Bytes every_kind() {
  // Eleven packets go in, but the reports count 10: the padding packet (0xBE) is neither counted
  // nor listed. Video 1 has a packet in each pack, which leaves 9 streams. A change here shifts
  // the numbers and sizes expected by the tests that run this stream.
  return StreamBuilder()
      .pack(10080, true)
      .pes(0xE1, payload(100, 1))
      .pes(0xC2, payload(50, 2))
      .pes(0xBD, payload(40, 3), SUBSTREAM_DUV + 1)
      .pes(0xBE, payload(30, 0))
      .pes(0xBF, payload(1000, 4))
      .pack(20000)
      .pes(0xE0, payload(60, 5))
      .pes(0xE1, payload(70, 6))
      .pes(0xBD, payload(20, 7), SUBSTREAM_PCM + 2)
      .pes(0xBD, payload(20, 8), SUBSTREAM_ADPCM + 3)
      .pes(0xBD, payload(20, 9), SUBSTREAM_DATA + 4)
      .pes(0xBD, payload(10, 10), 0x12345678)
      .end()
      .bytes();
}

Bytes joined(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Each test gets a fresh job, a reset sink and separate folders for input and output. A test sets
// up the job, calls run(), then checks the files, the job's counters and the sink. The output
// folder is set outside the job, so TearDown has to change it back or it would outlive the
// fixture.
class Demux : public testing::Test {
protected:
  void SetUp() override {
    test_sink_reset();
    ASSERT_EQ(set_output_directory(out.path()), 0);
    DemuxJob* created = nullptr;
    ASSERT_EQ(demux_job_create(&created), 0);
    job.reset(created);
    job->name = "movie";
  }
  void TearDown() override { set_output_directory(""); }

  // The result is handed back unchecked, because tests of broken input expect an error code here.
  EngineResult run(const Bytes& stream) {
    write_bytes(input(), stream);
    return demux_run(job.get(), input().c_str());
  }
  std::string input() const { return in.file("movie.zms"); }
  std::string report() const {
    // demux_report appends to the text already in the buffer, so the buffer must begin as an empty
    // string and not as uninitialised bytes.
    char text[4096] = "";
    demux_report(job.get(), text, sizeof text);
    return text;
  }
  std::set<std::string> outputs() const {
    auto names = out.list();
    return {names.begin(), names.end()};
  }
  // An accepted stream (result 1) is not destroyed here, unlike the refused one in
  // AddingTheSameStreamTwiceIsRefused. A failed assertion leaves only this helper; the calling
  // test goes on.
  void add(std::uint32_t stream_id, std::uint32_t sub_stream_id) {
    DemuxStream* stream = nullptr;
    ASSERT_EQ(demux_stream_create(stream_id, sub_stream_id, &stream), 0);
    ASSERT_EQ(demux_add_stream(job.get(), stream), 1);
  }

  // Members are destroyed in reverse order, so the job goes before the folders whose files it
  // worked with. Keep it declared last.
  ScratchDir in, out;
  DemuxJobPtr job;
};

TEST_F(Demux, EveryStreamToItsOwnFileWithTheExactReport) {
  job->select_all = 1;
  ASSERT_EQ(run(every_kind()), 0);
  // Seven files for nine streams: 0xBF and the sub-stream id of no kind are counted but get no
  // file. The number in a name is the low part of the id, so 0xE1 gives video_1 and SUBSTREAM_PCM
  // + 2 gives pcm_2.
  EXPECT_EQ(outputs(),
            (std::set<std::string>{"movie_audio_2.m2a", "movie_data_4.dat", "movie_duv_1.duv",
                                   "movie_lom_3.ads", "movie_pcm_2.ads", "movie_video_0.m2v",
                                   "movie_video_1.m2v"}));
  EXPECT_EQ(read_bytes(out.file("movie_video_1.m2v")), joined(payload(100, 1), payload(70, 6)));
  // Exactly 40 bytes: the 4-byte sub-stream id ahead of the payload must not reach the file.
  EXPECT_EQ(read_bytes(out.file("movie_duv_1.duv")), payload(40, 3));
  EXPECT_EQ(read_bytes(out.file("movie_data_4.dat")), payload(20, 9));
  const std::string d = out.path() + "/";
  // The rate is that of the first pack; the 20000 of the second does not replace it. 10080 bytes/s
  // are 80.64 kbit/s, printed as 80. Streams stand in the order they were first met, and the
  // sub-stream line appears for 0xbd alone.
  EXPECT_EQ(report(), "num of pack        :          2\n"
                      "num of PES packet  :         10\n"
                      "program stream rate:      10080 (byte/sec)    80 (kbit/sec)\n"
                      "num of stream      :          9\n"
                      "\nstream id          :       0xe1\n"
                      "num of packet      :          2\n"
                      "stream file name   : " +
                          d + "movie_video_1.m2v\n" +
                          "\nstream id          :       0xc2\n"
                          "num of packet      :          1\n"
                          "stream file name   : " +
                          d + "movie_audio_2.m2a\n" +
                          "\nstream id          :       0xbd\n"
                          "sub stream id      : 0xffc00001\n"
                          "num of packet      :          1\n"
                          "stream file name   : " +
                          d + "movie_duv_1.duv\n" +
                          "\nstream id          :       0xbf\n"
                          "num of packet      :          1\n"
                          "\nstream id          :       0xe0\n"
                          "num of packet      :          1\n"
                          "stream file name   : " +
                          d + "movie_video_0.m2v\n" +
                          "\nstream id          :       0xbd\n"
                          "sub stream id      : 0xffa00002\n"
                          "num of packet      :          1\n"
                          "stream file name   : " +
                          d + "movie_pcm_2.ads\n" +
                          "\nstream id          :       0xbd\n"
                          "sub stream id      : 0xffa10003\n"
                          "num of packet      :          1\n"
                          "stream file name   : " +
                          d + "movie_lom_3.ads\n" +
                          "\nstream id          :       0xbd\n"
                          "sub stream id      : 0xff900004\n"
                          "num of packet      :          1\n"
                          "stream file name   : " +
                          d + "movie_data_4.dat\n" +
                          "\nstream id          :       0xbd\n"
                          "sub stream id      : 0x12345678\n"
                          "num of packet      :          1\n");
  // One verbose line per opened file, in the order the files were opened.
  EXPECT_EQ(test_sink().messages.size(), 7u);
  EXPECT_EQ(test_sink().messages.front(), "stream id: 0xe1 sub stream id: 0x00000000");
  EXPECT_EQ(test_sink().messages.back(), "stream id: 0xbd sub stream id: 0xff900004");
}

TEST_F(Demux, InformationOnlyWritesNothingAndNamesNoFile) {
  job->select_all = 1;
  job->info_only = 1;
  ASSERT_EQ(run(every_kind()), 0);
  EXPECT_TRUE(outputs().empty());
  EXPECT_EQ(report().find("stream file name"), std::string::npos);
  // The packets are still parsed and counted. What is left out is the opening of files, and with
  // it the verbose lines.
  EXPECT_NE(report().find("num of stream      :          9\n"), std::string::npos);
  EXPECT_TRUE(test_sink().messages.empty());
}

TEST_F(Demux, QuietSinkGetsNoStreamLines) {
  test_sink().verbose = 0;
  job->select_all = 1;
  ASSERT_EQ(run(every_kind()), 0);
  EXPECT_TRUE(test_sink().messages.empty());
}

// The select function sets flags on the job, added lists the ids to add one by one, and files is
// the exact content expected in the output folder. The name becomes part of the test name, so it
// must be unique and hold only letters, digits or underscores.
struct SelectionCase {
  const char* name;
  std::function<void(DemuxJob*)> select;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> added;
  std::set<std::string> files;
};

// WithParamInterface and not TestWithParam, because Demux already derives from testing::Test and a
// second such base would be ambiguous.
class DemuxSelection : public Demux, public testing::WithParamInterface<SelectionCase> {};

// Flags and added streams combine: OnePcmAndAllVideo gets its PCM file and both video files. With
// neither, as in Nothing, the run still succeeds and writes no file.
TEST_P(DemuxSelection, WritesTheSelectedStreamsOnly) {
  GetParam().select(job.get());
  for (auto [stream_id, sub_stream_id] : GetParam().added)
    add(stream_id, sub_stream_id);
  ASSERT_EQ(run(every_kind()), 0);
  EXPECT_EQ(outputs(), GetParam().files);
  EXPECT_EQ(job->num_pes_packets, 10); // every packet is counted, selected or not
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DemuxSelection,
    testing::Values(
        SelectionCase{"Nothing", [](DemuxJob*) {}, {}, {}},
        SelectionCase{"AllVideo",
                      [](DemuxJob* j) { j->all_video = 1; },
                      {},
                      {"movie_video_0.m2v", "movie_video_1.m2v"}},
        SelectionCase{"AllAudio", [](DemuxJob* j) { j->all_audio = 1; }, {}, {"movie_audio_2.m2a"}},
        SelectionCase{"AllDuv", [](DemuxJob* j) { j->all_duv = 1; }, {}, {"movie_duv_1.duv"}},
        SelectionCase{"AllPcm", [](DemuxJob* j) { j->all_pcm = 1; }, {}, {"movie_pcm_2.ads"}},
        SelectionCase{"AllAdpcm", [](DemuxJob* j) { j->all_adpcm = 1; }, {}, {"movie_lom_3.ads"}},
        SelectionCase{"AllData", [](DemuxJob* j) { j->all_data = 1; }, {}, {"movie_data_4.dat"}},
        SelectionCase{"OneVideo", [](DemuxJob*) {}, {{0xE0, 0}}, {"movie_video_0.m2v"}},
        SelectionCase{"OnePcmAndAllVideo",
                      [](DemuxJob* j) { j->all_video = 1; },
                      {{0xBD, SUBSTREAM_PCM + 2}},
                      {"movie_pcm_2.ads", "movie_video_0.m2v", "movie_video_1.m2v"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Demux, AddedStreamThatNeverOccursIsReportedWithNoPackets) {
  add(0xE7, 0);
  ASSERT_EQ(run(every_kind()), 0);
  // No flag is set, so the comparison from the first stream entry to the end of the text also
  // shows that streams met but not selected are left out. The entry has no file line, as no file
  // was opened.
  EXPECT_EQ(report().substr(report().find("\nstream id")), "\nstream id          :       0xe7\n"
                                                           "num of packet      :          0\n");
}

TEST_F(Demux, AddingTheSameStreamTwiceIsRefused) {
  add(0xBD, SUBSTREAM_DUV + 7);
  DemuxStream* again = nullptr;
  ASSERT_EQ(demux_stream_create(0xBD, SUBSTREAM_DUV + 7, &again), 0);
  // The second record is another object with the same two ids. A refusal gives 0 and leaves the
  // record with the caller, who has to destroy it.
  EXPECT_EQ(demux_add_stream(job.get(), again), 0);
  demux_stream_destroy(again);
  EXPECT_EQ(job->streams.size(), 1u);
}

// A wanted value of -1 takes the first video stream met; otherwise it is a full stream id. After
// the run -1 has become 0xE1, the stream every_kind() starts with, while a given id stays as it
// was, found or not.
struct SingleVideoCase {
  const char* name;
  std::int32_t wanted;
  bool found;
  std::int32_t id_after;
  Bytes written;
};

class DemuxSingleVideo : public Demux, public testing::WithParamInterface<SingleVideoCase> {};

TEST_P(DemuxSingleVideo, WritesOneVideoStreamToTheNamedPath) {
  job->single_video = 1;
  job->single_video_id = GetParam().wanted;
  job->name = in.file("video.tmp"); // a whole path, not put in the output folder
  // The run succeeds in the Missing case too, so single_video_found is what tells a caller whether
  // a file was written.
  ASSERT_EQ(run(every_kind()), 0);
  EXPECT_EQ(job->single_video_found != 0, GetParam().found);
  EXPECT_EQ(job->single_video_id, GetParam().id_after);
  EXPECT_TRUE(outputs().empty());
  EXPECT_EQ(file_exists(job->name), GetParam().found);
  if (GetParam().found) {
    EXPECT_EQ(read_bytes(job->name), GetParam().written);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DemuxSingleVideo,
                         testing::Values(SingleVideoCase{"FirstMet", -1, true, 0xE1,
                                                         joined(payload(100, 1), payload(70, 6))},
                                         SingleVideoCase{"Numbered", 0xE0, true, 0xE0,
                                                         payload(60, 5)},
                                         SingleVideoCase{"Missing", 0xE5, false, 0xE5, {}}),
                         [](const auto& info) { return info.param.name; });

struct EndingCase {
  const char* name;
  Bytes stream;
  EngineResult result;
  std::uint32_t packs;
  Bytes video; // what movie_video_1.m2v holds afterwards (empty: no file)
};

Bytes cut(Bytes stream, std::size_t size) {
  stream.resize(size);
  return stream;
}

// 14 pack bytes, 14 of PES header and 100 of payload make 128. Taking 40 off the end leaves 60
// payload bytes; keeping 14 + 10 stops 4 bytes short of the end of the PES header.
const Bytes kOnePack = StreamBuilder().pack().pes(0xE1, payload(100, 1)).bytes();

class DemuxEnding : public Demux, public testing::WithParamInterface<EndingCase> {};

TEST_P(DemuxEnding, EndsWithItsResult) {
  job->select_all = 1;
  EXPECT_EQ(run(GetParam().stream), GetParam().result);
  EXPECT_EQ(job->num_packs, GetParam().packs);
  if (GetParam().video.empty()) {
    EXPECT_FALSE(file_exists(out.file("movie_video_1.m2v")));
  } else {
    EXPECT_EQ(read_bytes(out.file("movie_video_1.m2v")), GetParam().video);
  }
  // One begin and one end are expected of failing runs as well, so an early return must not skip
  // the end call.
  EXPECT_EQ(test_sink().begins, 1);
  EXPECT_EQ(test_sink().ends, 1);
  EXPECT_TRUE(test_sink().progress_in_phase);
}

// Among these inputs a result of 0 needs an end code. Input that stops after a packet or inside a
// payload gives RESULT_END_OF_FILE and keeps what was written; inside a PES header it gives
// ERR_BUFFER_FULL.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DemuxEnding,
    testing::Values(
        EndingCase{"EmptyFile", {}, RESULT_END_OF_FILE, 0, {}},
        EndingCase{"ShorterThanAStartCode", {0x00, 0x00, 0x01}, RESULT_END_OF_FILE, 0, {}},
        EndingCase{"OnlyAnEndCode", StreamBuilder().end().bytes(), 0, 0, {}},
        EndingCase{"NoEndCode", kOnePack, RESULT_END_OF_FILE, 1, payload(100, 1)},
        EndingCase{"CutInsideThePayload", cut(kOnePack, kOnePack.size() - 40), RESULT_END_OF_FILE,
                   1, payload(60, 1)},
        EndingCase{"CutInsideAPesHeader", cut(kOnePack, 14 + 10), ERR_BUFFER_FULL, 1, {}},
        EndingCase{"GarbageWhereAPackMustStart",
                   {'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k'},
                   ERR_PS_PACK_START,
                   0,
                   {}},
        EndingCase{"GarbageWhereAPacketMustStart",
                   StreamBuilder().pack().raw({0x00, 0x00, 0x02, 0xE0, 0x00, 0x10}).bytes(),
                   ERR_PS_PES_START,
                   1,
                   {}},
        // A header of 14 bytes in a packet of 6 + 3.
        EndingCase{"HeaderLongerThanItsPacket",
                   StreamBuilder()
                       .pack()
                       .raw({0x00, 0x00, 0x01, 0xE1, 0x00, 0x03, 0x81, 0x80, 0x05, 0x29, 0x8D, 0x15,
                             0xCF, 0x13, 0xAA, 0xAA})
                       .bytes(),
                   ERR_PS_PES_START,
                   1,
                   {}},
        EndingCase{"PackAfterTheEndCodeIsNotRead",
                   StreamBuilder().pack().end().pack().pes(0xE1, payload(5, 0)).bytes(),
                   0,
                   1,
                   {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Demux, PacketsLargerThanTheReadWindowArriveWhole) {
  StreamBuilder stream;
  Bytes expected;
  // The length field becomes 8 + 65000 = 65008, near the 65535 its 16 bits can hold. Each packet
  // has its own seed, so a lost, repeated or swapped packet changes the result.
  for (std::uint8_t i = 0; i < 12; ++i) {
    Bytes data = payload(65000, i);
    stream.pack().pes(0xE1, data);
    expected.insert(expected.end(), data.begin(), data.end());
  }
  job->all_video = 1;
  ASSERT_EQ(run(stream.end().bytes()), 0);
  EXPECT_EQ(read_bytes(out.file("movie_video_1.m2v")), expected);
  EXPECT_EQ(job->num_packs, 12u);
  EXPECT_EQ(test_sink().last_current, test_sink().last_total);
  // stream.end() added the end code to this same builder, so bytes() is the whole file: 12 * (14 +
  // 14 + 65000) + 4 = 780340 bytes.
  EXPECT_EQ(test_sink().last_total, stream.bytes().size());
}

TEST_F(Demux, ManyStreamsEachGetTheirWholePayload) {
  // More streams than collect their payloads in memory: the rest write at once.
  StreamBuilder stream;
  // Two rounds put packets of 23 other streams between the two of each stream. The seed is n +
  // round, so within a round a payload sent to another stream's file shows up.
  for (int round = 0; round < 2; ++round) {
    stream.pack();
    for (std::uint32_t n = 0; n < 24; ++n)
      stream.pes(0xBD, payload(300, static_cast<std::uint8_t>(n + round)), SUBSTREAM_DATA + n);
  }
  job->all_data = 1;
  ASSERT_EQ(run(stream.end().bytes()), 0);
  for (std::uint32_t n = 0; n < 24; ++n)
    EXPECT_EQ(read_bytes(out.file("movie_data_" + std::to_string(n) + ".dat")),
              joined(payload(300, static_cast<std::uint8_t>(n)),
                     payload(300, static_cast<std::uint8_t>(n + 1))))
        << n;
}

TEST_F(Demux, ExistingOutputIsKeptWithoutOverwrite) {
  write_text(out.file("movie_audio_2.m2a"), "keep");
  job->select_all = 1;
  EXPECT_EQ(run(every_kind()), ERR_FILE_ALREADY_EXIST);
  EXPECT_EQ(read_text(out.file("movie_audio_2.m2a")), "keep");
  // The stream before it takes no name either: the run failed.
  EXPECT_EQ(out.list(), std::vector<std::string>{"movie_audio_2.m2a"});
}

TEST_F(Demux, ExistingOutputIsReplacedWithOverwrite) {
  // 135 old bytes against 50 new ones: if the file were not truncated, a tail of the old text
  // would remain.
  write_text(out.file("movie_audio_2.m2a"),
             "old content longer than the new one" + std::string(100, 'x'));
  job->select_all = 1;
  job->overwrite = 1;
  ASSERT_EQ(run(every_kind()), 0);
  EXPECT_EQ(read_bytes(out.file("movie_audio_2.m2a")), payload(50, 2));
}

TEST_F(Demux, MissingInputFile) {
  EXPECT_EQ(demux_run(job.get(), in.file("absent.zms").c_str()), ERR_FILE_NOT_EXIST);
}

TEST_F(Demux, AbortAtAPackEndsTheRun) {
  // The second poll comes after the first pack was read and before the second is counted, hence
  // one pack and the first pack's rate below.
  test_sink().abort_at_poll = 2;
  job->select_all = 1;
  EXPECT_EQ(run(every_kind()), ERR_ABORTED);
  EXPECT_EQ(job->num_packs, 1u);
  EXPECT_EQ(job->program_rate, 10080);
  EXPECT_EQ(test_sink().ends, 1);
}

TEST_F(Demux, ReportIsCutAtTheCapacityAndAppended) {
  job->select_all = 1;
  job->info_only = 1;
  ASSERT_EQ(run(every_kind()), 0);
  std::string full = report();
  char text[64] = "title\n";
  demux_report(job.get(), text, 40);
  // The capacity covers the whole text in the buffer: 6 characters of title, 33 of report and the
  // terminator make 40. The report's first line takes 32, so one letter of the second follows.
  EXPECT_EQ(std::string(text), "title\n" + full.substr(0, 40 - 1 - 6));
  char small[300] = "";
  demux_report(job.get(), small, sizeof small);
  EXPECT_EQ(std::string(small), full.substr(0, sizeof small - 1));
}

TEST(ZmsReader, ConfigOfAnotherSizeIsRefused) {
  ZmsReaderConfig config{sizeof(ZmsReaderConfig) - 1, nullptr, nullptr, nullptr};
  ZmsReader* reader = nullptr;
  // The path is not expected to exist either, so this code shows that the size is checked before
  // the file is opened.
  EXPECT_EQ(zms_reader_open(&config, "/nonexistent", &reader), ERR_INVALID_PARAMETER);
  EXPECT_EQ(reader, nullptr);
}

} // namespace
