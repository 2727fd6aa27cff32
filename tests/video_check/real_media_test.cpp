// The checker on streams made by ffmpeg, judged by ffprobe.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/info/report_text.h"
#include "engine/video/duv_format.h"
#include "engine/video/mpeg_video_check.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_sink.h"

namespace {

// Runs mpeg_video_check over stored streams and holds its report, picture index and printed text
// against what ffprobe says of the same file. The first suite takes its rows from a table that
// also carries what ffprobe can't supply: the result code, the buffer size and the two verdicts.
// The second suite uses the index of a whole stream to cut it inside its last picture, then
// expects the checker and the converter to agree on both versions. The probe helpers turn
// ffprobe's printed output into a map or a string of picture letters, which the tests read.
struct MediaCase {
  const char* file;
  EngineResult result;    // 0 when the stream has a sequence end code
  // Zero skips the comparison with the report. MPEG headers count this buffer in units of 16384
  // bits, so 327680 is a field value of 20.
  std::uint32_t vbv_bits; // as given to ffmpeg (ffprobe omits it for MPEG-1)
  const char* qel;
  const char* duv;
};

const MediaCase kMedia[] = {
    {"mpeg1_352x240_bframes.m1v", 0, 327680, "yes", "no"},
    {"mpeg2_720x576_intra.m2v", 0, 1835008, "yes", "yes"},
    {"mpeg2_320x240_bframes.m2v", RESULT_END_OF_FILE, 507904, "yes", "no"},
    {"mpeg2_176x144_p.m2v", RESULT_END_OF_FILE, 114688, "yes", "no"},
    {"mpeg2_320x200_bframes.m2v", 0, 163840, "no", "no"},
    {"intra_176x144.m2v", 0, 0, "yes", "yes"},
};

// key=value lines of ffprobe's default writer.
std::map<std::string, std::string> probe_stream(const std::string& path) {
  // An elementary stream stores no frame count, so -count_frames makes ffprobe read it through and
  // fill nb_read_frames. nw=1 drops the section lines around the key=value pairs.
  ProcessResult p = run_process(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
       "stream=codec_name,width,height,r_frame_rate,profile,level,bit_rate,nb_read_frames:"
       "stream_side_data=max_bitrate,buffer_size",
       "-of", "default=nw=1", path});
  // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
  // function that returns one. After a failed run the map may lack keys.
  EXPECT_EQ(p.status, 0) << p.err;
  std::map<std::string, std::string> values;
  std::istringstream lines(p.out);
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find('=');
    if (eq != std::string::npos)
      values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// Picture types in display order, one letter each.
std::string probe_display_types(const std::string& path) {
  ProcessResult p = run_process({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                 "-show_entries", "frame=pict_type", "-of", "csv=p=0", path});
  EXPECT_EQ(p.status, 0) << p.err;
  std::string types;
  // Keeping just the three letters drops line feeds and separators, so "I", "B", "B", "P" on four
  // lines become "IBBP".
  for (char c : p.out)
    if (c == 'I' || c == 'P' || c == 'B')
      types += c;
  return types;
}

// The argument must have the form "30000/1001", which gives about 29.97; std::stod throws on an
// empty part.
double ratio(const std::string& fraction) {
  auto slash = fraction.find('/');
  return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

// ffprobe prints the level as a number while the report spells it out. The returned pointers are
// string literals, so they outlive the call.
const char* level_name(const std::string& level) {
  static const std::map<std::string, const char*> names{
      {"4", "High"}, {"6", "High 1440"}, {"8", "Main"}, {"10", "Low"}};
  auto found = names.find(level);
  return found != names.end() ? found->second : "unknown";
}

class RealMedia : public ::testing::TestWithParam<MediaCase> {};

TEST_P(RealMedia, FiguresAgreeWithFfprobe) {
  const MediaCase& c = GetParam();
  const std::string path = media_path(c.file);
  ScratchDir dir;
  const std::string index_path = dir.file("v.idx");
  test_sink_reset();
  VideoCheckReport report{};
  // The tests below need the report and the index, so a wrong result stops here.
  // RESULT_END_OF_FILE still comes with a filled report.
  ASSERT_EQ(mpeg_video_check(path.c_str(), index_path.c_str(), &report), c.result);
  // Not const, because operator[] adds an empty string for a missing key. std::stoul then throws
  // on it, which fails the test.
  auto probe = probe_stream(path);
  const Bytes video = read_bytes(path);

  EXPECT_EQ(report.stream_size, video.size());
  EXPECT_EQ(report.width, std::stoul(probe["width"]));
  EXPECT_EQ(report.height, std::stoul(probe["height"]));
  EXPECT_EQ(report.frames, std::stoul(probe["nb_read_frames"]));
  EXPECT_NEAR(mpeg_frame_rate(report.frame_rate_index), ratio(probe["r_frame_rate"]), 1e-9);
  EXPECT_EQ(report.mpeg2, probe["codec_name"] == "mpeg2video" ? 1u : 0u);
  if (c.vbv_bits != 0) {
    EXPECT_EQ(report.vbv_buffer_size, c.vbv_bits);
  }
  // count() looks the key up without adding it, so streams for which ffprobe prints no buffer_size
  // skip this check.
  if (probe.count("buffer_size")) {
    EXPECT_EQ(report.vbv_buffer_size, std::stoul(probe["buffer_size"]));
  }

  // The header's rate (ffprobe: bit_rate for MPEG-1, max_bitrate for MPEG-2),
  // or for an all-ones rate field the average at the sequence end.
  std::string header_rate = report.mpeg2 ? probe["max_bitrate"] : probe["bit_rate"];
  // The report holds bytes per second, hence the factor 8, widened to 64 bits so that it can't
  // overflow. The average is cut down twice: 1000003 bytes in 25 frames give 40000 whole bytes per
  // frame, and times 25 that is 1000000, not 1000003.
  if (header_rate != "0")
    EXPECT_EQ(std::uint64_t{report.bit_rate} * 8, std::stoull(header_rate));
  else if (c.result == 0)
    EXPECT_EQ(report.bit_rate,
              static_cast<std::uint32_t>(static_cast<double>(video.size() / report.frames) *
                                         ratio(probe["r_frame_rate"])));
  else
    EXPECT_EQ(report.bit_rate, kUnknownBitRate);

  // Index: one record per picture at its start code, decoding times one
  // frame period apart, presentation times a permutation of 1..n periods
  // whose display order gives ffprobe's picture types.
  Bytes index_bytes = read_bytes(index_path);
  // The loop below decodes by position, so the size must be exact before anything is read.
  ASSERT_EQ(index_bytes.size(), report.frames * kPictureIndexRecordSize);
  // Times are compared for exact equality further down, which works only while the checker derives
  // them from the same period by one multiplication and not by a running sum.
  const double t = 1.0 / mpeg_frame_rate(report.frame_rate_index);
  std::vector<PictureIndexRecord> records;
  std::uint32_t by_type[4] = {};
  for (std::uint32_t i = 0; i < report.frames; ++i) {
    PictureIndexRecord r = picture_index_decode(&index_bytes[i * kPictureIndexRecordSize]);
    // Makes sure the four bytes compared on the next line lie inside the stream.
    ASSERT_LE(r.offset + 4u, video.size());
    EXPECT_EQ(Bytes(&video[r.offset], &video[r.offset] + 4), (Bytes{0, 0, 1, 0}));
    EXPECT_EQ(r.decoding_time, i * t);
    if (i > 0) {
      EXPECT_GT(r.offset, records.back().offset);
    }
    // Guards two lookups: the by_type counter and the letter taken from "IPB", where 0 is I, 1 is
    // P and 2 is B. The fourth counter therefore stays 0, and so must the report's.
    ASSERT_LT(r.type, 3u);
    ++by_type[r.type];
    records.push_back(r);
  }
  EXPECT_EQ(std::vector<std::uint32_t>(by_type, by_type + 4),
            std::vector<std::uint32_t>(report.picture_types, report.picture_types + 4));
  // Sorting gives up stream order, so it has to follow the checks on offsets and decoding times.
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.presentation_time < b.presentation_time; });
  std::string display;
  for (std::size_t k = 0; k < records.size(); ++k) {
    // Exact multiples rule out gaps and duplicates. Pictures stored as I P B B with presentation
    // times t, 4t, 2t, 3t sort to "IBBP". Counting starts at one period, while decoding starts at
    // 0.
    EXPECT_EQ(records[k].presentation_time, static_cast<double>(k + 1) * t) << k;
    display += "IPB"[records[k].type];
  }
  EXPECT_EQ(display, probe_display_types(path));
  EXPECT_EQ(report.first_presentation_time, t);

  char text[kReportBufferSize] = {};
  mpeg_video_report(report, text, kReportLimit);
  const std::string report_text = text;
  if (report.mpeg2) {
    EXPECT_NE(report_text.find("profile & level  : " + probe["profile"] + " profile @ " +
                               level_name(probe["level"]) + " level\n"),
              std::string::npos)
        << report_text;
  }
  // Right-aligns the verdict in ten columns: "yes" gets seven spaces and "no" eight. A word longer
  // than ten letters would wrap the unsigned subtraction.
  const auto verdict = [](const char* v) { return std::string(10 - std::strlen(v), ' ') + v; };
  EXPECT_NE(report_text.find("Qel compliant    : " + verdict(c.qel)), std::string::npos);
  EXPECT_NE(report_text.find("DUV compliant    : " + verdict(c.duv)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(MpegVideoCheck, RealMedia, ::testing::ValuesIn(kMedia),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names; the dot is the one other character in the table's file names.
                           std::string name = info.param.file;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// Intra streams as ffmpeg writes them, without the sequence end code, whole
// and cut inside their last picture: the frame count and "DUV compliant"
// line of the report say what the conversion does (`kelmux c`).
class CheckAgreesWithConversion : public ::testing::TestWithParam<const char*> {};

TEST_P(CheckAgreesWithConversion, WholeAndCutInsideTheLastPicture) {
  ScratchDir dir;
  const Bytes stream = read_bytes(media_path(GetParam()));
  write_bytes(dir.file("whole.m2v"), stream);
  const std::uint32_t pictures =
      static_cast<std::uint32_t>(std::stoul(probe_stream(dir.file("whole.m2v"))["nb_read_frames"]));
  // The cut stream must keep at least one whole picture.
  ASSERT_GT(pictures, 1u);
  test_sink_reset();
  VideoCheckReport whole{};
  ASSERT_EQ(mpeg_video_check(dir.file("whole.m2v").c_str(), dir.file("v.idx").c_str(), &whole),
            RESULT_END_OF_FILE);
  const Bytes index = read_bytes(dir.file("v.idx"));
  ASSERT_EQ(index.size(), pictures * kPictureIndexRecordSize);
  // Index records follow stream order, so the last one gives the start of the last picture. With
  // that start at 9000 in a stream of 10000 bytes, the cut copy keeps 9500: the start code and
  // half of the picture's bytes.
  const std::uint64_t last =
      picture_index_decode(&index[index.size() - kPictureIndexRecordSize]).offset;
  // Half of the last picture's bytes.
  write_bytes(dir.file("cut.m2v"),
              Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(
                                                         last + (stream.size() - last) / 2)));

  struct Case {
    const char* input;
    std::uint32_t frames; // whole pictures
    bool converts;
  };
  for (const Case& c : {Case{"whole", pictures, true}, Case{"cut", pictures - 1, false}}) {
    SCOPED_TRACE(c.input);
    const std::string input = std::string(c.input) + ".m2v";
    VideoCheckReport report{};
    // No index is asked for here. Both inputs give the same result code, so only last_picture_cut
    // and the counts tell them apart.
    ASSERT_EQ(mpeg_video_check(dir.file(input).c_str(), nullptr, &report), RESULT_END_OF_FILE);
    EXPECT_EQ(report.frames, c.frames);
    EXPECT_EQ(report.picture_types[0], c.frames);
    EXPECT_EQ(report.last_picture_cut, c.converts ? 0u : 1u);
    char text[kReportBufferSize] = {};
    mpeg_video_report(report, text, kReportLimit);
    const std::string lines = text;
    EXPECT_NE(
        lines.find("num of frames    : " + std::string(10 - std::to_string(c.frames).size(), ' ') +
                   std::to_string(c.frames) + " (frame)\n"),
        std::string::npos)
        << lines;
    EXPECT_NE(lines.find(c.converts ? "DUV compliant    :        yes\n"
                                    : "DUV compliant    :         no\n"),
              std::string::npos)
        << lines;

    const std::string output = std::string(c.input) + ".duv";
    // Input and output are bare names, to be found in the scratch folder passed as the second
    // argument.
    const ProcessResult run = run_process({kelmux_path(), "c", input, output}, dir.path());
    if (c.converts) {
      ASSERT_EQ(run.status, 0) << run.err;
      const Bytes duv = read_bytes(dir.file(output));
      DuvHeader header{};
      // The size is tested first, so that the header is not unpacked from fewer than 16 bytes.
      ASSERT_TRUE(duv.size() >= 16 && duv_header_unpack(duv.data(), &header));
      EXPECT_EQ(header.frame_count, report.frames);
    } else {
      // The message counts pictures from 1: of five pictures the cut copy has four whole ones, and
      // the error names picture 5. No output file may remain.
      EXPECT_EQ(run.status, 255);
      EXPECT_NE(run.err.find("the input ends inside picture " + std::to_string(pictures)),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(file_exists(dir.file(output)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MpegVideoCheck, CheckAgreesWithConversion,
                         ::testing::Values("written_m1_16x16.m1v", "written_m1_352x240_29.97.m1v",
                                           "written_m2_720x576_q31.m2v",
                                           "written_m2_352x288_interlaced.m2v",
                                           "written_m2_320x240_23.976_q1_dc11.m2v"),
                         [](const auto& info) {
                           // These names hold further dots, as in "29.97", so whatever is not a
                           // letter or digit becomes an underscore.
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

} // namespace
