/*
 * Checks the text of the ADS, PCM and DUV info reports, padding included, by calling the report
 * functions in process on records filled in by hand. Small helpers build a record and return its
 * report as a string from a buffer that starts out empty. Some tests compare the whole report,
 * others search it for single lines, mainly where zero or very large figures are at stake. The DUV
 * tests go through real files in a scratch folder, so they also cover the header reader's results,
 * its file position and the ownership of the record it hands out.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "engine/info/duv_header.h"
#include "engine/info/info_reports.h"
#include "engine/info/report_text.h"
#include "engine/video/duv_format.h"
#include "tests/support/files.h"

namespace {

// Builds a record without a loop unless both block addresses are given. No file is open behind it,
// so the reports come from the figures alone.
AdsFileInfo ads_info(std::uint32_t format, std::uint32_t rate, std::uint32_t channels,
                     std::uint32_t body, std::uint32_t loop_start = kAdsNoLoop,
                     std::uint32_t loop_end = kAdsNoLoop) {
  AdsFileInfo info{};
  info.format = format;
  info.sampling_rate = rate;
  info.channels = channels;
  info.interleave_size = 512;
  info.loop_start = loop_start;
  info.loop_end = loop_end;
  info.body_size = body;
  info.file = nullptr;
  return info;
}

std::string ads_text(const AdsFileInfo& info) {
  char text[kReportBufferSize] = {};
  ads_info_report(info, text, kReportLimit);
  return text;
}

std::string pcm_text(const PcmFormatRecord& record, std::uint32_t data_size) {
  char text[kReportBufferSize] = {};
  pcm_info_report(record, data_size, text, kReportLimit);
  return text;
}

// Half of the 960000 bytes belong to each channel, and 17.50 s at 48000 Hz is 840000 samples, so
// one byte stands for 1.75 samples. The byte rate is cut per channel before it is doubled: 48000 /
// 1.75 gives 27428, twice that is 54856, where cutting last would give 54857. The kbit figure is
// cut too: 438.848 becomes 438.
TEST(AdsInfoReport, StereoAdpcm) {
  EXPECT_EQ(ads_text(ads_info(ADS_FORMAT_ADPCM, 48000, 2, 960000)),
            "data type             : 4bit ADPCM\n"
            "sampling rate         :      48000 (Hz)\n"
            "num of channels       :          2 (channel)\n"
            "interleave size       :        512 (byte)\n"
            "sample size           :     960000 (byte)\n"
            "duration              :      17.50 (sec)\n"
            "bit rate              :      54856 (byte/sec)   438 (kbit/sec)\n");
}

// A loop start of 0 is a real address and must be printed; absence is marked by kAdsNoLoop. One
// second is 44100 * 2 = 88200 bytes, and 705.6 kbit is cut to 705.
TEST(AdsInfoReport, MonoPcmWithLoopStartZero) {
  EXPECT_EQ(ads_text(ads_info(ADS_FORMAT_PCM, 44100, 1, 88200, 0, 7)),
            "data type             : 16bit PCM little endian\n"
            "sampling rate         :      44100 (Hz)\n"
            "num of channels       :          1 (channel)\n"
            "interleave size       :        512 (byte)\n"
            "sample size           :      88200 (byte)\n"
            "duration              :       1.00 (sec)\n"
            "bit rate              :      88200 (byte/sec)   705 (kbit/sec)\n"
            "loop start block addr.:          0\n"
            "loop end block addr.  :          7\n");
}

// An unknown format is reckoned at one byte per sample: 1234 bytes at 1000 Hz last 1.23 s. A zero
// rate or channel count must print zeros instead of dividing by them. The two largest rates exceed
// 32 bits once multiplied by 8, so the kbit figure needs a wider type.
TEST(AdsInfoReport, FormatsAndDegenerateFigures) {
  struct Case {
    AdsFileInfo info;
    const char* type;
    const char* duration;
    const char* rate;
  } cases[] = {
      {ads_info(ADS_FORMAT_PCM_BIG_ENDIAN, 32000, 2, 128000), "16bit PCM big endian", "      1.00",
       "    128000 (byte/sec)  1024"},
      {ads_info(7, 1000, 1, 1234), "unknown", "      1.23", "      1000 (byte/sec)     8"},
      {ads_info(ADS_FORMAT_ADPCM, 0, 2, 960000), "4bit ADPCM", "      0.00",
       "         0 (byte/sec)     0"},
      {ads_info(ADS_FORMAT_PCM, 44100, 0, 88200), "16bit PCM little endian", "      0.00",
       "         0 (byte/sec)     0"},
      // 700,000,000 bytes per second are 5,600,000,000 bits: 5,600,000 kbit.
      {ads_info(ADS_FORMAT_PCM, 350000000, 1, 0), "16bit PCM little endian", "      0.00",
       " 700000000 (byte/sec) 5600000"},
      // The largest rate: 4,294,967,294 bytes per second are 34,359,738 kbit.
      {ads_info(ADS_FORMAT_PCM, 2147483647, 1, 0), "16bit PCM little endian", "      0.00",
       "4294967294 (byte/sec) 34359738"},
  };
  for (const Case& c : cases) {
    std::string text = ads_text(c.info);
    EXPECT_NE(text.find(std::string("data type             : ") + c.type + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("duration              : ") + c.duration + " (sec)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("bit rate              : ") + c.rate + " (kbit/sec)\n"),
              std::string::npos)
        << text;
    // None of these records has loop addresses, so no loop line may appear.
    EXPECT_EQ(text.find("loop"), std::string::npos);
  }
}

TEST(PcmInfoReport, TwentyMinutesShowTheirHundredths) {
  // The fields follow the order of a WAV format chunk: tag, channels, sampling rate, bytes per
  // second, block size, bits per sample. The data size of 230471040 times 100 no longer fits 32
  // bits, which matters to a duration worked out in hundredths.
  PcmFormatRecord record{1, 2, 48000, 192000, 4, 16};
  // 20 minutes and 0.37 seconds of stereo 16-bit samples.
  EXPECT_EQ(pcm_text(record, 57617760u * 4u),
            "format          : PCM\n"
            "bits per sample :         16 (bit)\n"
            "sampling rate   :      48000 (Hz)\n"
            "num of channels :          2 (channel)\n"
            "sample size     :  230471040 (byte)\n"
            "duration        :    1200.37 (sec)\n"
            "bit rate        :     192000 (byte/sec)  1536 (kbit/sec)\n");
}

// 700,000,000 bytes per second are 5,600,000 kbit per second.
TEST(PcmInfoReport, KbitFigureOfAHighRateIsWhole) {
  // The byte rate deliberately disagrees with 48000 * 4 = 192000: the bit rate line must repeat
  // the record's own value.
  PcmFormatRecord record{1, 2, 48000, 700000000, 4, 16};
  EXPECT_NE(
      pcm_text(record, 16000).find("bit rate        :  700000000 (byte/sec) 5600000 (kbit/sec)\n"),
      std::string::npos)
      << pcm_text(record, 16000);
}

// Duration comes from rate, channels and whole bytes per sample, not from the byte rate: the
// second record would give 1.00 s by its byte rate but must show 0.00 for its zero channels. In
// the last one 4 bits make no whole byte, so it is 0.00 as well. The first has an unknown tag but
// usable figures: 16000 / 4 / 8000 = 0.50.
TEST(PcmInfoReport, UnknownTagAndZeroFiguresStillReport) {
  const std::pair<PcmFormatRecord, const char*> cases[] = {
      {{3, 1, 8000, 32000, 4, 32}, "Unknown"},
      {{1, 0, 8000, 16000, 2, 16}, "PCM"},
      {{1, 1, 0, 16000, 2, 16}, "PCM"},
      {{1, 1, 8000, 500, 1, 4}, "PCM"},
  };
  for (const auto& [record, format] : cases) {
    std::string text = pcm_text(record, 16000);
    EXPECT_EQ(text.substr(0, text.find('\n')), std::string("format          : ") + format);
    if (record.format_tag == 1) {
      EXPECT_NE(text.find("duration        :       0.00 (sec)\n"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("duration        :       0.50 (sec)\n"), std::string::npos) << text;
    }
  }
}

TEST(ReportText, NeverGrowsBeyondTheLimit) {
  char text[32];
  std::memset(text, 0, sizeof text);
  std::strcpy(text, "abc");
  // The limit counts characters without the terminator: after "abc" there is room for 7 of the 10
  // digits, and the newline is dropped with the rest.
  report_append_line(text, 10, "%s\n", "0123456789");
  EXPECT_STREQ(text, "abc0123456");
  report_append_line(text, 10, "%s\n", "more");
  EXPECT_STREQ(text, "abc0123456");
  // The terminator sits at index 10; index 11 must still hold the zero from memset.
  EXPECT_EQ(text[11], '\0');
}

TEST(DuvHeader, ReadsFieldsAndLeavesTheFileAtItsStart) {
  ScratchDir dir;
  DuvHeaderBytes header = duv_header_pack({1008, 512, 448, 10});
  // Filler behind the header brings the file to 1016 bytes, which agrees with the data size of
  // 1008 plus 8.
  Bytes bytes(1016, 0x5A);
  std::copy(header.begin(), header.end(), bytes.begin());
  write_bytes(dir.file("m.duv"), bytes);
  DuvFileInfo* info = nullptr;
  ASSERT_EQ(duv_read_header(dir.file("m.duv").c_str(), &info), 0);
  // The owner takes the record before the next ASSERT, which could otherwise leave the test
  // without releasing it.
  DuvFileInfoPtr owned(info);
  std::int64_t at = -1;
  ASSERT_EQ(file_tell(info->file.get(), &at), 0);
  // A caller gets the file rewound to its first byte, not placed behind the header.
  EXPECT_EQ(at, 0);
  char text[kReportBufferSize] = {};
  duv_info_report(*info, text, kReportLimit);
  EXPECT_STREQ(text, "data size     :       1008 (byte)\n"
                     "width         :        512 (pixel)\n"
                     "height        :        448 (pixel)\n"
                     "num of frames :         10 (frame)\n");
}

// A header with zero frames is accepted. The rejected files are a header cut to 15 bytes, the four
// letters alone, the letters in upper case and an empty file.
TEST(DuvHeader, Rejections) {
  ScratchDir dir;
  DuvHeaderBytes good = duv_header_pack({8, 16, 16, 0});
  const std::pair<Bytes, EngineResult> cases[] = {
      {Bytes(good.begin(), good.end()), 0},
      {Bytes(good.begin(), good.begin() + 15), ERR_INVALID_DUV_FILE},
      {Bytes{'d', 'u', 'v', 'm'}, ERR_INVALID_DUV_FILE},
      {Bytes{'D', 'U', 'V', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ERR_INVALID_DUV_FILE},
      {Bytes{}, ERR_INVALID_DUV_FILE},
  };
  for (const auto& [bytes, result] : cases) {
    write_bytes(dir.file("x.duv"), bytes);
    DuvFileInfo* info = nullptr;
    EXPECT_EQ(duv_read_header(dir.file("x.duv").c_str(), &info), result) << bytes.size();
    // A record is handed out exactly when the result is 0, so the release below receives null for
    // the rejected files.
    EXPECT_EQ(info != nullptr, result == 0);
    duv_info_release(info);
  }
  DuvFileInfo* info = nullptr;
  EXPECT_EQ(duv_read_header(dir.file("none.duv").c_str(), &info), ERR_FILE_NOT_EXIST);
  EXPECT_EQ(info, nullptr);
}

} // namespace
