/*
 * Builds small MPEG video streams in memory, runs mpeg_video_check on them and compares its
 * result, report and picture index with values worked out by hand. Most tests go through
 * check_bytes, which writes the stream to a scratch folder and lets check_file run the check, read
 * the index back and format the report. The test sink is shared state that records phases,
 * captions and progress, so it has to be reset before a run whose events a test examines. Tests of
 * aborts, file errors and index replacement call the checker directly, and the last test covers
 * the byte layout of an index record alone.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/info/report_text.h"
#include "engine/video/mpeg_video_check.h"
#include "tests/support/files.h"
#include "tests/support/test_sink.h"
#include "tests/video_check/stream_builder.h"

using namespace video_test;

namespace {

// Runs the check on bytes written to a scratch file, with an index file.
struct CheckRun {
  // An error here does not empty the other fields: the report and index keep what was counted
  // before the failure.
  EngineResult result = 0;
  VideoCheckReport report{};
  std::vector<PictureIndexRecord> index;
  std::string text;
};

// The file must hold whole records. The loop bound also stops before a partial record at the end,
// so decoding does not read past the bytes.
std::vector<PictureIndexRecord> read_index(const std::string& path) {
  Bytes bytes = read_bytes(path);
  EXPECT_EQ(bytes.size() % kPictureIndexRecordSize, 0u);
  std::vector<PictureIndexRecord> records;
  for (std::size_t at = 0; at + kPictureIndexRecordSize <= bytes.size();
       at += kPictureIndexRecordSize)
    records.push_back(picture_index_decode(bytes.data() + at));
  return records;
}

// The buffer starts zeroed, so the text is an empty string if nothing is written to it.
std::string report_text(const VideoCheckReport& report) {
  char text[kReportBufferSize] = {};
  mpeg_video_report(report, text, kReportLimit);
  return text;
}

// The reset comes first so that the sink shows this run alone to a test that looks at it
// afterwards. The index is read whatever the result is, because a check that fails midway still
// leaves records.
CheckRun check_file(const std::string& path, const std::string& index_path) {
  test_sink_reset();
  CheckRun run;
  run.result = mpeg_video_check(path.c_str(), index_path.c_str(), &run.report);
  run.index = read_index(index_path);
  run.text = report_text(run.report);
  return run;
}

// The scratch folder object lives only for this call, so CheckRun carries the records and text
// themselves and no paths.
CheckRun check_bytes(const Bytes& stream) {
  ScratchDir dir;
  write_bytes(dir.file("v.m2v"), stream);
  return check_file(dir.file("v.m2v"), dir.file("v.idx"));
}

// Frame period of a frame rate index, as the checker computes it.
double period(std::uint32_t index) { return 1.0 / mpeg_frame_rate(index); }

TEST(MpegVideoCheck, CountsTypesAndReportsPercentagesForIBBPStream) {
  std::vector<Pic> pictures{kGop,   {0, 1}, {1, 3}, {2, 3}, {3, 2}, {4, 3},
                            {5, 3}, {6, 2}, {7, 3}, {8, 3}, {9, 2}};
  CheckRun run = check_bytes(build_stream({}, pictures, 0x48));
  ASSERT_EQ(run.result, 0);
  // The stream's length depends on the builder's filler, so the number comes from the report and
  // is padded to the field's ten columns. The other lines are fixed: 10 pictures at 25 a second
  // last 0.400 seconds, and 150000 bytes a second are 1200 kbit.
  const std::string size = std::to_string(run.report.stream_size);
  EXPECT_EQ(run.text, "stream size      : " + std::string(10 - size.size(), ' ') + size +
                          " (byte)\n"
                          "MPEG2 video      :        yes\n"
                          "num of GOPs      :          1\n"
                          "num of frames    :         10 (frame)\n"
                          "num of I-pictures:          1 (frame) ( 10.00 %)\n"
                          "num of P-pictures:          3 (frame) ( 30.00 %)\n"
                          "num of B-pictures:          6 (frame) ( 60.00 %)\n"
                          "num of D-pictures:          0 (frame) (  0.00 %)\n"
                          "profile & level  : Main profile @ Main level\n"
                          "width            :        352 (pixel)\n"
                          "height           :        240 (pixel)\n"
                          "frame rate       :       25.0 (frame/sec)\n"
                          "bit rate         :     150000 (byte/sec)  1200 (kbit/sec)\n"
                          "duration         :      0.400 (sec)\n"
                          "Qel compliant    :        yes\n"
                          "DUV compliant    :         no\n");
  EXPECT_EQ(run.report.sequence_headers, 1u);
  // The report holds the product, 327680, and not the header's count of 20 units.
  EXPECT_EQ(run.report.vbv_buffer_size, 20u * 16384u);
}

TEST(MpegVideoCheck, PercentagesAreTruncated) {
  std::vector<Pic> pictures{kGop, {0, 1}, {1, 2}, {2, 2}, {3, 1}, {4, 2}, {5, 2}, {6, 1}};
  CheckRun run = check_bytes(build_stream({}, pictures));
  ASSERT_EQ(run.result, 0);
  EXPECT_NE(run.text.find("num of I-pictures:          3 (frame) ( 42.85 %)\n"), std::string::npos)
      << run.text;
  EXPECT_NE(run.text.find("num of P-pictures:          4 (frame) ( 57.14 %)\n"), std::string::npos);
}

// The verdicts are stored with their padding, since the test looks for the exact text between the
// label and the line's end.
struct ComplianceCase {
  const char* name;
  SequenceFields fields;
  int profile_and_level; // -1: MPEG-1
  std::uint32_t type;
  const char* qel;
  const char* duv;
};

class Compliance : public ::testing::TestWithParam<ComplianceCase> {};

// Each stream has four pictures of one type. The profile line must appear for MPEG-2 streams and
// be absent for MPEG-1, which is what the comparison with profile_and_level >= 0 checks.
TEST_P(Compliance, Verdicts) {
  const ComplianceCase& c = GetParam();
  CheckRun run =
      check_bytes(build_stream(c.fields, same_type_pictures(4, c.type), c.profile_and_level));
  ASSERT_EQ(run.result, 0);
  EXPECT_NE(run.text.find(std::string("Qel compliant    : ") + c.qel + "\n"), std::string::npos)
      << run.text;
  EXPECT_NE(run.text.find(std::string("DUV compliant    : ") + c.duv + "\n"), std::string::npos)
      << run.text;
  EXPECT_EQ(run.text.find("profile & level") != std::string::npos, c.profile_and_level >= 0);
}

// The sizes separate the rules: 736 is a multiple of 16 but wider than the accepted 720, while 360
// is narrow enough but no multiple of 16. The MPEG-1 case with P-pictures separates the verdicts,
// as it passes for Qel and fails for DUV.
const ComplianceCase kComplianceCases[] = {
    {"Mpeg2MainMainIntra", {720, 576}, 0x48, 1, "       yes", "       yes"},
    {"Mpeg2SimpleLowIntra", {352, 288}, 0x5A, 1, "       yes", "       yes"},
    {"Mpeg2MainHighLevel", {720, 576}, 0x44, 1, "        no", "        no"},
    {"Mpeg2HighProfile", {720, 576}, 0x18, 1, "        no", "        no"},
    {"Mpeg1WithPPictures", {352, 240}, -1, 2, "       yes", "        no"},
    {"Height584", {720, 584}, 0x48, 1, "        no", "        no"},
    {"Width736", {736, 576}, -1, 1, "        no", "        no"},
    {"WidthNotMultipleOf16", {360, 240}, -1, 1, "        no", "        no"},
};
INSTANTIATE_TEST_SUITE_P(MpegVideoCheck, Compliance, ::testing::ValuesIn(kComplianceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For 100 pictures, 100 / 29.97 = 3.3367 must print as 3.336 and 100 / 23.976 = 4.1708 as 4.170,
// where rounding would give 3.337 and 4.171. The other two rates print the same either way.
TEST(MpegVideoCheck, DurationIsTruncatedToMilliseconds) {
  struct Case {
    std::uint32_t frame_rate_code;
    const char* line;
    const char* rate;
  } cases[] = {{3, "duration         :      4.000 (sec)\n", "      25.0"},
               {4, "duration         :      3.336 (sec)\n", "     29.97"},
               {1, "duration         :      4.170 (sec)\n", "    23.976"},
               {7, "duration         :      1.668 (sec)\n", "     59.94"}};
  for (const Case& c : cases) {
    SequenceFields f;
    f.frame_rate_code = c.frame_rate_code;
    CheckRun run = check_bytes(build_stream(f, same_type_pictures(100, 1)));
    ASSERT_EQ(run.result, 0);
    EXPECT_NE(run.text.find(c.line), std::string::npos) << run.text;
    EXPECT_NE(run.text.find(std::string("frame rate       : ") + c.rate), std::string::npos);
  }
}

TEST(MpegVideoCheck, AllOnesBitRateIsRecomputedOnlyAtTheSequenceEnd) {
  SequenceFields f;
  // All 18 bits of the header's bit rate field are set, the value that gives no actual rate.
  f.bit_rate_value = 0x3FFFF;
  Bytes with_end = build_stream(f, same_type_pictures(5, 1));
  CheckRun ended = check_bytes(with_end);
  ASSERT_EQ(ended.result, 0);
  // Bytes per picture times 25 pictures a second. The integer division comes first and drops the
  // remainder: 1003 bytes would give 200 * 25 = 5000, not 5015.
  EXPECT_EQ(ended.report.bit_rate, with_end.size() / 5 * 25);

  // P-pictures: a stream the DUV converter refuses is counted by its start
  // codes alone (the filler of these pictures is no picture data).
  CheckRun open = check_bytes(build_stream(f, same_type_pictures(5, 2), -1, false));
  // Without a sequence end code the scan runs to the end of the file. That has its own result, and
  // the report is still filled in, but the bit rate stays unknown.
  ASSERT_EQ(open.result, RESULT_END_OF_FILE);
  EXPECT_EQ(open.report.bit_rate, kUnknownBitRate);
  EXPECT_EQ(open.report.frames, 5u);
}

TEST(MpegVideoCheck, IndexHoldsOffsetsTypesAndTimes) {
  // Two groups: I(2) B(0) B(1) P(5) B(3) B(4), then I(1) B(0).
  std::vector<Pic> pictures{kGop,   {2, 1}, {0, 3}, {1, 3}, {5, 2},
                            {3, 3}, {4, 3}, kGop,   {1, 1}, {0, 3}};
  Bytes stream = build_stream({}, pictures, 0x48);
  CheckRun run = check_bytes(stream);
  ASSERT_EQ(run.result, 0);
  // The index is one below the header's code: 25 pictures a second are frame_rate_code 3 and index
  // 2.
  const double t = period(2);
  // Presentation times in periods: the picture's number in its group, plus the pictures of earlier
  // groups, plus one. The second group's I(1) gives 1 + 6 + 1 = 8. Decoding times count from 0 in
  // stream order, so the extra period keeps B(0), decoded at 1, from being shown before that.
  const int shown[] = {3, 1, 2, 6, 4, 5, 8, 7};
  // The index stores types one below the stream's numbers: 0 for I, 1 for P, 2 for B.
  const std::uint32_t types[] = {0, 2, 2, 1, 2, 2, 0, 2};
  ASSERT_EQ(run.index.size(), 8u);
  for (std::size_t i = 0; i < run.index.size(); ++i) {
    const PictureIndexRecord& r = run.index[i];
    // Guards the iterators on the next line. The offset is that of the first byte of the picture's
    // start code.
    ASSERT_LT(r.offset + 4u, stream.size());
    EXPECT_EQ(Bytes(stream.begin() + r.offset, stream.begin() + r.offset + 4), start_code(0));
    EXPECT_EQ(r.type, types[i]);
    EXPECT_EQ(r.presentation_time, static_cast<double>(shown[i]) * t);
    EXPECT_EQ(r.decoding_time, static_cast<double>(i) * t);
    if (i > 0) {
      EXPECT_GT(r.offset, run.index[i - 1].offset);
    }
  }
  // This is the earliest time shown, one period, and not the time of the first picture in the
  // stream, which is three periods.
  EXPECT_EQ(run.report.first_presentation_time, t);
  EXPECT_EQ(run.report.gops, 2u);
}

// The first header has no extension, so the stream turns into MPEG-2 only at the second. The later
// size of 720x480 must not replace 352x240, whereas the profile follows the last extension, 0x5A.
// No end code is written, hence RESULT_END_OF_FILE.
TEST(MpegVideoCheck, CountsRepeatedSequenceHeadersAndKeepsTheFirstSize) {
  SequenceFields first;
  SequenceFields later;
  later.width = 720;
  later.height = 480;
  Bytes stream = sequence_header(first);
  append(stream, picture(0, 1));
  append(stream, sequence_header(later));
  append(stream, sequence_extension(0x48));
  append(stream, picture(0, 1));
  append(stream, sequence_extension(0x5A));
  CheckRun run = check_bytes(stream);
  EXPECT_EQ(run.result, RESULT_END_OF_FILE);
  EXPECT_EQ(run.report.sequence_headers, 2u);
  EXPECT_EQ(run.report.width, 352u);
  EXPECT_EQ(run.report.height, 240u);
  EXPECT_EQ(run.report.mpeg2, 1u);
  EXPECT_EQ(run.report.profile_and_level, 0x5Au);
}

TEST(MpegVideoCheck, EmptyStreamReportStopsAfterTheFrameCount) {
  CheckRun run = check_bytes(build_stream({}, {}));
  ASSERT_EQ(run.result, 0);
  EXPECT_EQ(run.report.first_presentation_time, kNoPresentationTime);
  // The comparison starts at MPEG2 to leave out the stream size line. With zero frames there is
  // nothing to take percentages of, and the report ends at the frame count.
  EXPECT_EQ(run.text.substr(run.text.find("MPEG2")), "MPEG2 video      :         no\n"
                                                     "num of GOPs      :          0\n"
                                                     "num of frames    :          0 (frame)\n");
}

struct InvalidCase {
  const char* name;
  Bytes stream;
};

class InvalidStream : public ::testing::TestWithParam<InvalidCase> {};

// The failure is found inside the progress phase, so the phase must still be closed exactly once.
TEST_P(InvalidStream, FailsAsInvalidVideoStream) {
  CheckRun run = check_bytes(GetParam().stream);
  EXPECT_EQ(run.result, ERR_INVALID_VIDEO_STREAM);
  EXPECT_EQ(test_sink().begins, 1);
  EXPECT_EQ(test_sink().ends, 1);
  EXPECT_TRUE(test_sink().progress_in_phase);
}

// One field is changed and the others keep valid defaults, so the failure comes from that field. A
// plain function pointer is enough because the lambdas capture nothing.
Bytes with_fields(void (*change)(SequenceFields&)) {
  SequenceFields f;
  change(f);
  return build_stream(f, same_type_pictures(2, 1));
}

// A valid I-picture comes first, so the scan has counted one picture when it meets the tested
// type.
Bytes with_picture_type(std::uint32_t type) { return build_stream({}, {kGop, {0, 1}, {1, type}}); }

Bytes prefixed(Bytes prefix, Bytes stream) {
  append(prefix, stream);
  return prefix;
}

// A sequence header must stand at the very first byte, so even one zero byte ahead of a valid
// stream is refused. Frame rate codes 0 and 9 lie just outside the valid range of 1 to 8.
const InvalidCase kInvalidCases[] = {
    {"Empty", {}},
    {"LeadingZeroByte", prefixed({0x00}, build_stream({}, same_type_pictures(2, 1)))},
    {"GopHeaderFirst", prefixed(gop_header(), build_stream({}, same_type_pictures(2, 1)))},
    {"TruncatedSequenceHeader", {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00}},
    {"ZeroWidth", with_fields([](SequenceFields& f) { f.width = 0; })},
    {"ZeroHeight", with_fields([](SequenceFields& f) { f.height = 0; })},
    {"FrameRateCode0", with_fields([](SequenceFields& f) { f.frame_rate_code = 0; })},
    {"FrameRateCode9", with_fields([](SequenceFields& f) { f.frame_rate_code = 9; })},
    {"ZeroBitRate", with_fields([](SequenceFields& f) { f.bit_rate_value = 0; })},
    {"MarkerBit0", with_fields([](SequenceFields& f) { f.marker = 0; })},
    {"ZeroVbvBuffer", with_fields([](SequenceFields& f) { f.vbv_buffer_size_value = 0; })},
    {"PictureType0", with_picture_type(0)},
    {"PictureType5", with_picture_type(5)},
    {"PictureType7", with_picture_type(7)},
};
INSTANTIATE_TEST_SUITE_P(MpegVideoCheck, InvalidStream, ::testing::ValuesIn(kInvalidCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MpegVideoCheck, KeepsWhatWasCountedBeforeAnInvalidPicture) {
  CheckRun run = check_bytes(with_picture_type(6));
  EXPECT_EQ(run.result, ERR_INVALID_VIDEO_STREAM);
  EXPECT_EQ(run.report.frames, 1u);
  EXPECT_EQ(run.index.size(), 1u);
}

TEST(MpegVideoCheck, AbortStopsTheScanWithBalancedPhase) {
  ScratchDir dir;
  write_bytes(dir.file("v.m2v"), build_stream({}, same_type_pictures(20, 1)));
  test_sink_reset();
  // The third poll aborts, when two of the twenty pictures have been counted. Even then the phase
  // is closed and the progress is brought to its total.
  test_sink().abort_at_poll = 3;
  VideoCheckReport report{};
  EXPECT_EQ(mpeg_video_check(dir.file("v.m2v").c_str(), nullptr, &report), ERR_ABORTED);
  EXPECT_EQ(report.frames, 2u);
  EXPECT_EQ(test_sink().captions, std::vector<std::string>{"check mpeg video stream..."});
  EXPECT_EQ(test_sink().ends, 1);
  EXPECT_EQ(test_sink().last_current, test_sink().last_total);
}

TEST(MpegVideoCheck, FileErrors) {
  ScratchDir dir;
  VideoCheckReport report{};
  test_sink_reset();
  EXPECT_EQ(mpeg_video_check(dir.file("missing.m2v").c_str(), nullptr, &report),
            ERR_FILE_NOT_EXIST);
  // A missing input fails before the phase begins. The sink is not reset between the two calls, so
  // the count of 1 further down belongs to the second call alone, whose index cannot be created
  // once the phase is open.
  EXPECT_EQ(test_sink().begins, 0);

  write_bytes(dir.file("v.m2v"), build_stream({}, same_type_pictures(2, 1)));
  const std::string index = dir.file("no/such/folder/v.idx");
  EXPECT_EQ(mpeg_video_check(dir.file("v.m2v").c_str(), index.c_str(), &report),
            ERR_FILE_NOT_EXIST);
  EXPECT_EQ(test_sink().begins, 1);
  EXPECT_EQ(test_sink().ends, 1);
  EXPECT_TRUE(test_sink().progress_in_phase);
}

TEST(MpegVideoCheck, IndexFileIsReplacedAndReadBack) {
  ScratchDir dir;
  write_bytes(dir.file("v.m2v"), build_stream({}, same_type_pictures(3, 1)));
  // The old file is longer than the new index of 3 * 28 = 84 bytes. If it were not cut, the 916
  // bytes left over would be read as further records and the count would pass 3.
  write_text(dir.file("v.idx"), std::string(1000, 'x'));
  VideoCheckReport report{};
  ASSERT_EQ(mpeg_video_check(dir.file("v.m2v").c_str(), dir.file("v.idx").c_str(), &report), 0);
  EngineFile* file = nullptr;
  ASSERT_EQ(open_read(dir.file("v.idx").c_str(), &file), 0);
  EngineFilePtr owned(file);
  PictureIndexRecord record{};
  std::uint32_t count = 0;
  // Any nonzero result ends the loop, so the count afterwards shows whether all three records were
  // read. Decoding times are 0, 1 and 2 periods.
  while (picture_index_read(file, &record) == 0)
    EXPECT_EQ(record.decoding_time, count++ * period(2));
  EXPECT_EQ(count, 3u);
}

// The offset takes 8 bytes: pictures of a video past 4 GiB keep their place.
TEST(PictureIndex, RecordLayoutIsLittleEndian) {
  // The 5 lies above the low 32 bits of the offset and would be lost in a 4-byte field. The fields
  // follow one another without padding, 8 + 4 + 8 + 8 = 28 bytes, and 1.5 is 0x3FF8000000000000 as
  // a double, so its last bytes are F8 3F.
  PictureIndexRecord record{0x0000000501020304, 2, 1.5, -0.25};
  std::uint8_t bytes[kPictureIndexRecordSize];
  picture_index_encode(record, bytes);
  const Bytes expected{0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0xBF};
  EXPECT_EQ(Bytes(bytes, bytes + sizeof bytes), expected);
  PictureIndexRecord back = picture_index_decode(bytes);
  EXPECT_EQ(back.offset, record.offset);
  EXPECT_EQ(back.type, record.type);
  EXPECT_EQ(back.presentation_time, 1.5);
  EXPECT_EQ(back.decoding_time, -0.25);
}

} // namespace
