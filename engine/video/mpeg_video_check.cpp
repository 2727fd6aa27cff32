/*
 * Walks an MPEG video elementary stream once, start code by start code, and gathers its size,
 * rates, picture counts and timing into a VideoCheckReport, with an index record per picture when
 * an index path is given. The first sequence header must stand at the very start and is read
 * before the loop; scan then dispatches on the later codes. The handlers share one Check, which
 * holds the scanner, the counters and the header spans, and read their fields directly behind the
 * code just found. The compliance tests and the report text work from the finished report alone.
 */
#include "engine/video/mpeg_video_check.h"

#include <bit>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "engine/byte_order.h"
#include "engine/info/report_text.h"
#include "engine/progress_sink.h"
#include "engine/record.h"
#include "engine/video/mpeg_video_last_picture.h"
#include "engine/video/start_code_scanner.h"

namespace {

// Full 32-bit codes with their 00 00 01 prefix: four bytes are already consumed when one is
// recognised, so its own offset is the bytes read minus 4.
constexpr std::uint32_t kPictureStartCode = 0x100;
constexpr std::uint32_t kSequenceHeaderCode = 0x1B3;
constexpr std::uint32_t kExtensionStartCode = 0x1B5;
constexpr std::uint32_t kSequenceEndCode = 0x1B7;
constexpr std::uint32_t kGroupStartCode = 0x1B8;
constexpr std::uint32_t kSequenceExtensionId = 1;

struct FrameRate {
  double value;
  const char* text;
  RateFraction fraction;
};
// In the order of the header's frame_rate_code, which starts at 1: code 3 is index 2, 25 frames
// per second. The fraction keeps the 1.001 rates exact where the double cannot.
const FrameRate kFrameRates[] = {
    {24.0 / 1.001, "23.976", {24000, 1001}}, {24.0, "24.0", {24, 1}}, {25.0, "25.0", {25, 1}},
    {30.0 / 1.001, "29.97", {30000, 1001}},  {30.0, "30.0", {30, 1}}, {50.0, "50.0", {50, 1}},
    {60.0 / 1.001, "59.94", {60000, 1001}},  {60.0, "60.0", {60, 1}},
};
constexpr std::uint32_t kFrameRateCount = sizeof kFrameRates / sizeof kFrameRates[0];

// Index records gathered before they are written in one go.
constexpr std::size_t kIndexBatchBytes = kPictureIndexRecordSize * 2048;

// The picture index file being written: records batched in memory.
class IndexWriter {
public:
  // Without a call to this, file_ stays null and add and flush do nothing, so callers need no test
  // for a missing index path.
  EngineResult open(const char* path) {
    EngineFile* file = nullptr;
    EngineResult result = open_write(path, 1, &file);
    file_.reset(file);
    if (result < 0)
      return result;
    return guard_allocation([&] {
      // add inserts outside any allocation guard. It flushes once 2048 records are gathered, so
      // the batch fits this reserve and the insert never has to grow the vector.
      pending_.reserve(kIndexBatchBytes);
      return 0;
    });
  }
  EngineResult add(const PictureIndexRecord& record) {
    if (file_ == nullptr)
      return 0;
    std::uint8_t bytes[kPictureIndexRecordSize];
    picture_index_encode(record, bytes);
    pending_.insert(pending_.end(), bytes, bytes + sizeof bytes);
    return pending_.size() >= kIndexBatchBytes ? flush() : 0;
  }
  // Writes what is pending and closes the file; the first error wins.
  EngineResult close() {
    EngineResult result = flush();
    // The file is closed even when the flush failed.
    EngineResult closed = file_close(file_.release());
    return result < 0 ? result : closed;
  }

private:
  EngineResult flush() {
    if (file_ == nullptr || pending_.empty())
      return 0;
    EngineResult result = file_write_all(file_.get(), pending_.data(), pending_.size());
    // Dropped after a failed write too, so close does not write the same batch a second time.
    pending_.clear();
    return result;
  }
  EngineFilePtr file_;
  std::vector<std::uint8_t> pending_;
};

// State of one pass over the stream. The default head at offset 0 with size 0 already describes
// the first sequence header, which scan never meets because it is read beforehand.
struct Check {
  StartCodeScanner* scanner;
  VideoCheckReport* report;
  IndexWriter index;
  double period = 0.0;         // seconds per frame
  std::uint32_t pictures = 0;  // pictures so far
  std::uint32_t since_gop = 0; // pictures since the last group of pictures header
  // The latest sequence header with its extensions (its size 0 until the
  // first group of pictures or picture start code after it), the one in
  // force at the last picture, and that picture's start code.
  VideoByteSpan head{0, 0};
  // Kept apart from head because a further sequence header may follow the last picture and replace
  // head.
  VideoByteSpan last_head{0, 0};
  std::uint64_t last_picture = 0;
};

// A group of pictures or picture start code at offset ends the sequence
// header's span.
void close_head(Check& check, std::uint64_t offset) {
  // Size 0 means the span is still open. Only the first group or picture code closes it; later
  // ones leave it alone, so the span holds the header and its extensions but no picture data.
  if (check.head.size == 0)
    check.head.size = offset - check.head.offset;
}

// Reads the fields of a header in order; a file that ends inside them is no
// video stream.
EngineResult read_fields(StartCodeScanner* scanner, const int* widths, std::uint32_t* values,
                         int count) {
  for (int i = 0; i < count; ++i) {
    EngineResult result = scanner_read_bits(scanner, widths[i], &values[i]);
    if (result < 0)
      return result;
    // A positive result is the end of the file; here it becomes an error, whereas on_picture and
    // on_extension pass it on as a normal end.
    if (result != 0)
      return ERR_INVALID_VIDEO_STREAM;
  }
  return 0;
}

// The sequence header at offset 0 gives the figures of the whole stream.
EngineResult read_first_sequence_header(Check& check) {
  // The enumerators index both the widths and the values, so their order must be the bit order in
  // the stream.
  enum { kCode, kWidth, kHeight, kAspect, kRate, kBitRate, kMarker, kVbv, kFields };
  static const int kWidths[kFields] = {32, 12, 12, 4, 4, 18, 1, 10};
  std::uint32_t v[kFields] = {};
  EngineResult result = read_fields(check.scanner, kWidths, v, kFields);
  if (result < 0)
    return result;
  if (v[kCode] != kSequenceHeaderCode)
    return ERR_INVALID_VIDEO_STREAM;
  VideoCheckReport& report = *check.report;
  report.sequence_headers = 1;
  if (v[kWidth] == 0 || v[kHeight] == 0 || v[kRate] == 0 || v[kRate] > kFrameRateCount ||
      v[kBitRate] == 0 || v[kMarker] != 1 || v[kVbv] == 0)
    return ERR_INVALID_VIDEO_STREAM;
  report.width = v[kWidth];
  report.height = v[kHeight];
  // Zero-based from here on; the check above has limited the code to 1..8, so the table lookup
  // below stays in range.
  report.frame_rate_index = v[kRate] - 1;
  // The header counts in units of 400 bits per second, which is 50 bytes: a value of 20000 gives
  // 1000000 bytes per second, reported as 8000 kbit/sec.
  report.bit_rate = v[kBitRate] * 50u;
  report.vbv_buffer_size = v[kVbv] * 16384u;
  check.period = 1.0 / kFrameRates[report.frame_rate_index].value;
  return 0;
}

// A sequence extension marks MPEG-2 and carries profile and level.
EngineResult on_extension(Check& check) {
  std::uint32_t id = 0;
  EngineResult result = scanner_read_bits(check.scanner, 4, &id);
  // Another kind of extension returns 0 here, and scan goes on to the next start code.
  if (result != 0 || id != kSequenceExtensionId)
    return result;
  check.report->mpeg2 = 1;
  std::uint32_t profile_and_level = 0;
  result = scanner_read_bits(check.scanner, 8, &profile_and_level);
  if (result == 0)
    check.report->profile_and_level = profile_and_level;
  return result;
}

EngineResult on_picture(Check& check) {
  VideoCheckReport& report = *check.report;
  std::uint64_t offset = scanner_bytes_read(check.scanner) - 4;
  show_wide_progress(offset, check.scanner->size);
  // Polled once per picture, so a long check can be cancelled between pictures.
  EngineResult result = poll_abort();
  if (result < 0)
    return result;
  static const int kWidths[2] = {10, 3};
  std::uint32_t v[2] = {};
  for (int i = 0; i < 2; ++i) {
    result = scanner_read_bits(check.scanner, kWidths[i], &v[i]);
    if (result != 0)
      return result;
  }
  const std::uint32_t temporal_reference = v[0];
  const std::uint32_t type = v[1];
  // Types 1 to 4 are I, P, B and D; the test also keeps type - 1 inside the four counters of
  // picture_types.
  if (type == 0 || type > 4)
    return ERR_INVALID_VIDEO_STREAM;
  // pictures - since_gop is the number of pictures before this group, where temporal_reference
  // restarts. The 1 leaves room for reordering: a stream opening with I (reference 2) then B
  // (reference 0) gives 2 - 0 + 0 + 1 = 3 and 0 - 1 + 1 + 1 = 1, so the B-picture is shown at its
  // own decoding time. Signed 64-bit arithmetic keeps the intermediate difference from wrapping
  // below zero.
  const std::int64_t shown =
      std::int64_t{temporal_reference} - check.since_gop + check.pictures + 1;
  close_head(check, offset);
  check.last_head = check.head;
  check.last_picture = offset;
  PictureIndexRecord record{offset, type - 1, static_cast<double>(shown) * check.period,
                            static_cast<double>(check.pictures) * check.period};
  // Tested for each picture, since one coded later may be shown earlier, as the B-picture above.
  if (record.presentation_time < report.first_presentation_time)
    report.first_presentation_time = record.presentation_time;
  ++report.frames;
  ++report.picture_types[type - 1];
  result = check.index.add(record);
  ++check.pictures;
  ++check.since_gop;
  return result;
}

// The stream size of a file whose length was not known beforehand (a pipe)
// is what has been read of it.
void update_unknown_size(const Check& check) {
  if (!check.scanner->size_known)
    check.report->stream_size = static_cast<std::uint32_t>(scanner_bytes_read(check.scanner));
}

// A stream whose header gives no usable bit rate gets the average one.
void on_sequence_end(Check& check) {
  // Must come first: the average is worked out from stream_size.
  update_unknown_size(check);
  VideoCheckReport& report = *check.report;
  if (mpeg_video_bit_rate_unknown(report) && report.frames != 0)
    report.bit_rate = mpeg_video_average_bit_rate(report);
}

// Acts on start codes until the sequence end code (0), the file's end
// (RESULT_END_OF_FILE) or an error.
EngineResult scan(Check& check) {
  for (;;) {
    std::uint32_t code = 0;
    EngineResult result = scanner_next_start_code(check.scanner, &code);
    switch (code) {
    case kSequenceHeaderCode:
      ++check.report->sequence_headers;
      // Size 0 opens a new span, to be closed by close_head.
      check.head = {scanner_bytes_read(check.scanner) - 4, 0};
      break;
    case kExtensionStartCode:
      result = on_extension(check);
      break;
    case kGroupStartCode:
      close_head(check, scanner_bytes_read(check.scanner) - 4);
      ++check.report->gops;
      // Temporal references start again from 0 in each group.
      check.since_gop = 0;
      break;
    case kPictureStartCode:
      result = on_picture(check);
      break;
    case kSequenceEndCode:
      on_sequence_end(check);
      return 0;
    default:
      break;
    }
    // Ends the loop for the end of the file as well as for errors. Codes without a case, such as
    // slices, come here with result 0 and are passed over.
    if (result != 0)
      return result;
  }
}

// A stream the DUV converter would take that ended without its end code:
// its last picture counts only when the transcoder reads it whole.
EngineResult judge_last_picture(Check& check) {
  VideoCheckReport& report = *check.report;
  // The frame count is tested by itself because a stream without pictures also meets the
  // I-pictures-only condition, 0 being equal to 0.
  if (report.frames == 0 || !mpeg_video_duv_compliant(report) || !check.scanner->size_known)
    return 0;
  const EngineResult state =
      mpeg_video_last_picture_state(check.scanner->file.get(), check.last_head, check.last_picture);
  if (state == 1) {
    report.last_picture_cut = 1;
    --report.frames;
    // Compliance has just shown that every picture is an I-picture, so the cut one was counted
    // under type 0. Its index record has been added already and stays.
    --report.picture_types[0];
  }
  return state < 0 ? state : 0;
}

} // namespace

double mpeg_frame_rate(std::uint32_t index) {
  return index < kFrameRateCount ? kFrameRates[index].value : 0.0;
}

// take_shape passes frame_rate_code - 1, so code 0 wraps to a huge index and gives {0, 0}; it
// tests the denominator before scaling.
RateFraction mpeg_frame_rate_fraction(std::uint32_t index) {
  return index < kFrameRateCount ? kFrameRates[index].fraction : RateFraction{0, 0};
}

RateFraction nearest_frame_rate(double rate) {
  for (const FrameRate& standard : kFrameRates)
    if (rate > standard.value * 0.99 && rate < standard.value * 1.01)
      return standard.fraction;
  // The lower limit ensures that rounding gives at least 1; a rate of 15.2, near no table entry,
  // becomes 15/1.
  if (rate < 0.5 || rate > 1000.0)
    return {0, 0};
  return {static_cast<std::uint32_t>(rate + 0.5), 1};
}

const char* mpeg_frame_rate_text(std::uint32_t index) {
  return index < kFrameRateCount ? kFrameRates[index].text : "";
}

bool mpeg_video_bit_rate_unknown(const VideoCheckReport& report) {
  return report.bit_rate == 0 || report.bit_rate >= kUnknownBitRate;
}

std::uint32_t mpeg_video_average_bit_rate(const VideoCheckReport& report) {
  if (report.frames == 0)
    return 0;
  // Bytes per frame are cut to a whole number before the multiplication: 1000000 bytes in 300
  // frames at 25 per second give 3333 * 25 = 83325 bytes per second.
  return truncate_to_u32(static_cast<double>(report.stream_size / report.frames) *
                         mpeg_frame_rate(report.frame_rate_index));
}

EngineResult mpeg_video_check(const char* video_path, const char* index_path,
                              VideoCheckReport* report) {
  EngineFile* file = nullptr;
  EngineResult result = open_read(video_path, &file);
  if (result < 0) {
    *report = VideoCheckReport{};
    report->first_presentation_time = kNoPresentationTime;
    return result;
  }
  return mpeg_video_check_file(file, index_path, report);
}

EngineResult mpeg_video_check_file(EngineFile* video, const char* index_path,
                                   VideoCheckReport* report) {
  *report = VideoCheckReport{};
  report->first_presentation_time = kNoPresentationTime;
  StartCodeScanner* opened = nullptr;
  EngineResult result = scanner_open_file(video, &opened);
  if (result < 0)
    return result;
  StartCodeScannerPtr scanner(opened);
  begin_phase("check mpeg video stream...");
  report->stream_size = scanner->size;
  Check check{scanner.get(), report, {}};
  if (index_path != nullptr)
    result = check.index.open(index_path);
  // Each stage runs only if the one before gave 0, but the steps after scan run on every path, so
  // the index is closed and the phase begun above is ended.
  if (result == 0)
    result = read_first_sequence_header(check);
  if (result == 0)
    result = scan(check);
  update_unknown_size(check);
  // Only a stream without a sequence end code gets here with this result, and it keeps it when the
  // judgement succeeds: callers see RESULT_END_OF_FILE rather than 0. The judgement needs the
  // scanner's file, so it precedes the reset.
  if (result == RESULT_END_OF_FILE)
    if (const EngineResult judged = judge_last_picture(check); judged < 0)
      result = judged;
  EngineResult closed = check.index.close();
  // A failure to close the index never hides an earlier error.
  if (result >= 0 && closed < 0)
    result = closed;
  const std::uint64_t size = scanner->size;
  scanner.reset();
  show_wide_progress(size, size);
  end_phase();
  return result;
}

bool mpeg_video_qel_compliant(const VideoCheckReport& report) {
  bool compliant = true;
  if (report.mpeg2 != 0) {
    // High four bits profile, low four bits level: 0x48 gives 4 and 8, Main profile at Main level.
    // MPEG-1 streams carry neither and are judged by picture size alone.
    const std::uint32_t profile = report.profile_and_level / 16 % 16;
    const std::uint32_t level = report.profile_and_level % 16;
    compliant = (profile == 4 || profile == 5) && (level == 8 || level == 10);
  }
  return compliant && report.width % 16 == 0 && report.height % 16 == 0 && report.width <= 720 &&
         report.height <= 576;
}

bool mpeg_video_duv_compliant(const VideoCheckReport& report) {
  return mpeg_video_qel_compliant(report) && report.picture_types[0] == report.frames &&
         report.last_picture_cut == 0;
}

namespace {

const char* profile_text(std::uint32_t profile) {
  static const char* const kProfiles[] = {"unknown",      "High", "Spatially Scalable",
                                          "SNR Scalable", "Main", "Simple"};
  return profile < 6 ? kProfiles[profile] : "unknown";
}

const char* level_text(std::uint32_t level) {
  switch (level) {
  case 4:
    return "High";
  case 6:
    return "High 1440";
  case 8:
    return "Main";
  case 10:
    return "Low";
  default:
    return "unknown";
  }
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }

} // namespace

void mpeg_video_report(const VideoCheckReport& report, char* text, std::size_t limit) {
  report_append_line(text, limit, "stream size      : %10" PRIu64 " (byte)\n", report.stream_size);
  report_append_line(text, limit, "MPEG2 video      : %10s\n", yes_no(report.mpeg2 != 0));
  report_append_line(text, limit, "num of GOPs      : %10u\n", report.gops);
  report_append_line(text, limit, "num of frames    : %10u (frame)\n", report.frames);
  // The shares below divide by the frame count.
  if (report.frames == 0)
    return;
  static const char kTypeLetters[] = "IPBD";
  for (int type = 0; type < 4; ++type) {
    const std::uint32_t count = report.picture_types[type];
    std::uint32_t whole = 0;
    std::uint32_t hundredths = 0;
    // Widened to 64 bits before the multiplication, which would overflow 32 bits from 42949673
    // pictures on. One picture in four gives 100 / 4, printed as 25.00.
    split_hundredths(std::uint64_t{count} * 100u, report.frames, &whole, &hundredths);
    report_append_line(text, limit, "num of %c-pictures: %10u (frame) (%3u.%02u %%)\n",
                       kTypeLetters[type], count, whole, hundredths);
  }
  if (report.mpeg2 != 0)
    report_append_line(text, limit, "profile & level  : %s profile @ %s level\n",
                       profile_text(report.profile_and_level / 16 % 16),
                       level_text(report.profile_and_level % 16));
  report_append_line(text, limit, "width            : %10u (pixel)\n", report.width);
  report_append_line(text, limit, "height           : %10u (pixel)\n", report.height);
  report_append_line(text, limit, "frame rate       : %10s (frame/sec)\n",
                     mpeg_frame_rate_text(report.frame_rate_index));
  report_append_line(text, limit, "bit rate         : %10u (byte/sec) %5u (kbit/sec)\n",
                     report.bit_rate, report.bit_rate * 8u / 1000u);
  const double rate = mpeg_frame_rate(report.frame_rate_index);
  // An index outside the table has rate 0.0 and gives duration 0 instead of a division by zero.
  // 250 frames at 25 per second give 10000 ms, printed as 10.000.
  const std::uint32_t ms =
      rate > 0.0 ? truncate_to_u32(static_cast<double>(report.frames) / rate * 1000.0) : 0;
  report_append_line(text, limit, "duration         : %6u.%03u (sec)\n", ms / 1000, ms % 1000);
  report_append_line(text, limit, "Qel compliant    : %10s\n",
                     yes_no(mpeg_video_qel_compliant(report)));
  report_append_line(text, limit, "DUV compliant    : %10s\n",
                     yes_no(mpeg_video_duv_compliant(report)));
}

// Fixed little-endian layout without padding: offset at byte 0, type at 8, the two times at 12 and
// 20 as the raw bits of their doubles, so they are read back exactly. picture_index_decode must
// mirror any change.
void picture_index_encode(const PictureIndexRecord& record,
                          std::uint8_t bytes[kPictureIndexRecordSize]) {
  store_le64(bytes, record.offset);
  store_le32(bytes + 8, record.type);
  store_le64(bytes + 12, std::bit_cast<std::uint64_t>(record.presentation_time));
  store_le64(bytes + 20, std::bit_cast<std::uint64_t>(record.decoding_time));
}

PictureIndexRecord picture_index_decode(const std::uint8_t bytes[kPictureIndexRecordSize]) {
  return PictureIndexRecord{load_le64(bytes), load_le32(bytes + 8),
                            std::bit_cast<double>(load_le64(bytes + 12)),
                            std::bit_cast<double>(load_le64(bytes + 20))};
}

EngineResult picture_index_read(EngineFile* file, PictureIndexRecord* record) {
  std::uint8_t bytes[kPictureIndexRecordSize];
  std::size_t got = 0;
  EngineResult result = file_read_full(file, bytes, sizeof bytes, &got);
  if (result < 0)
    return result;
  // A partial record at the end counts as the end of the index, and *record is left untouched.
  if (got < sizeof bytes)
    return RESULT_END_OF_FILE;
  *record = picture_index_decode(bytes);
  return 0;
}
