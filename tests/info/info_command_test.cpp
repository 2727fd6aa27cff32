// kelmux info end to end on small hand-built files.
#include <gtest/gtest.h>
#include <string>

#include "engine/audio/ads_file.h"
#include "engine/video/duv_format.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// The body size goes into the header alone and just 64 filler bytes follow it. A report of 960000
// bytes therefore comes from the header and not from the length of the file. The fixed 32 and 12
// return in the report as interleave size and loop end block address.
std::string ads_file(std::uint32_t format, std::uint32_t rate, std::uint32_t channels,
                     std::uint32_t body) {
  AdsHeader header{format, rate, channels, 32, kAdsNoLoop, 12, body};
  std::uint8_t bytes[kAdsHeaderSize];
  ads_header_write(header, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes) + std::string(64, 'a');
}

// The packed values return in the report in this order: data size, width, height and number of
// frames.
std::string duv_file() {
  DuvHeaderBytes header = duv_header_pack({1008, 512, 448, 10});
  return std::string(header.begin(), header.end()) + std::string(1000, '\x11');
}

// A one-second 8 kHz mono 16-bit WAV file.
std::string wave_file() {
  // 8000 samples of 2 bytes for one channel make the 16000 bytes of one second.
  std::string data(16000, '\0');
  // Writes the low byte first, as RIFF requires: 16000 is 0x3E80 and becomes 80 3E 00 00.
  auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // The RIFF size counts what follows it: 4 bytes for WAVE, 8 + 16 for the fmt chunk, 8 for the
  // data chunk's header, together 36, and then the samples. The literals with zero bytes need
  // their length given, or the string would end at the first zero.
  return "RIFF" + le32(36 + 16000) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) +
         le32(8000) + le32(16000) + std::string("\x02\x00\x10\x00", 4) + "data" + le32(16000) +
         data;
}

// The kbit figure is cut off, not rounded: 54856 * 8 / 1000 is 438.848 and shows as 438.
const std::string kAdsReport = "data type             : 4bit ADPCM\n"
                               "sampling rate         :      48000 (Hz)\n"
                               "num of channels       :          2 (channel)\n"
                               "interleave size       :         32 (byte)\n"
                               "sample size           :     960000 (byte)\n"
                               "duration              :      17.50 (sec)\n"
                               "bit rate              :      54856 (byte/sec)   438 (kbit/sec)\n"
                               "loop end block addr.  :         12\n";

const std::string kDuvReport = "data size     :       1008 (byte)\n"
                               "width         :        512 (pixel)\n"
                               "height        :        448 (pixel)\n"
                               "num of frames :         10 (frame)\n";

const std::string kWaveReport = "format          : PCM\n"
                                "bits per sample :         16 (bit)\n"
                                "sampling rate   :       8000 (Hz)\n"
                                "num of channels :          1 (channel)\n"
                                "sample size     :      16000 (byte)\n"
                                "duration        :       1.00 (sec)\n"
                                "bit rate        :      16000 (byte/sec)   128 (kbit/sec)\n";

// This and the strings above must stay ahead of kCases. Objects in one source file are initialized
// in the order of their definitions, and the table reads them while it is being built.
const std::string kAds = ads_file(0x10, 48000, 2, 960000);
// The length is given because the data contains zero bytes. These first four bytes match no kind
// by content, so the case that uses them depends on the extension.
const std::string kGopFirst("\x00\x00\x01\xB8\x00\x08\x00\x00", 8);

class InfoCommand : public ::testing::TestWithParam<CliCase> {};

TEST_P(InfoCommand, Runs) { expect_cli_case(GetParam()); }

// Each row holds a name, the arguments, the files to create, the expected output, the expected
// error text and the exit result. Together the rows fix how a kind is chosen: an option beats the
// content, the last kind option wins and an unknown one like -foo is passed over, the content
// beats the extension, and the extension is used when the content says nothing. So y.ADS with
// plain text fails as a bad HEK file, while x.txt fails as an unknown type.
const CliCase kCases[] = {
    {"NoTarget", {"i"}, {}, "", "need a target file name\n", -1},
    {"TwoTargets", {"info", "a.wav", "b.wav"}, {}, "", "need a target file name\n", -1},
    {"MissingFile", {"i", "none.wav"}, {}, "", "file not exist\n", -1},
    {"UnknownText", {"i", "x.txt"}, {{"x.txt", "hello world"}}, "", "unknown file type\n", -1},
    {"AdsNamedWav", {"i", "x.wav"}, {{"x.wav", kAds}}, "x.wav\n" + kAdsReport, "", 0},
    {"AdsOptionOnWave",
     {"i", "-ads", "x.wav"},
     {{"x.wav", wave_file()}},
     "",
     "file name: x.wav\ninvalid HEK streaming file\n",
     -1},
    {"LastKindOptionWins",
     {"i", "-ads", "-foo", "-wave", "x.wav"},
     {{"x.wav", wave_file()}},
     "x.wav\n" + kWaveReport,
     "",
     0},
    {"VerboseTitleLine",
     {"i", "-v", "x.wav"},
     {{"x.wav", wave_file()}},
     "check wave file\nx.wav\n" + kWaveReport,
     "",
     0},
    {"Duv", {"i", "m.duv"}, {{"m.duv", duv_file()}}, "m.duv\n" + kDuvReport, "", 0},
    {"ShortDuv",
     {"i", "s.duv"},
     {{"s.duv", "duvm\x08\x00"}},
     "",
     "file name: s.duv\ninvalid DUV streaming file\n",
     -1},
    {"ExtensionFallbackAds",
     {"i", "y.ADS"},
     {{"y.ADS", "not a sound file at all"}},
     "",
     "file name: y.ADS\ninvalid HEK streaming file\n",
     -1},
    // The video kinds write the name line before they scan.
    {"ExtensionFallbackVideo",
     {"i", "g.m2v"},
     {{"g.m2v", kGopFirst}},
     "g.m2v\n",
     "file name: g.m2v\ninvalid video stream\n",
     -1},
    {"VideoOptionOnDuv",
     {"i", "-video", "m.duv"},
     {{"m.duv", duv_file()}},
     "m.duv\n",
     "file name: m.duv\ninvalid video stream\n",
     -1},
    {"ZmsOptionOnWave",
     {"i", "-zms", "x.wav"},
     {{"x.wav", wave_file()}},
     "x.wav\n",
     "file name: x.wav\ninvalid program stream file\n",
     -1},
};
INSTANTIATE_TEST_SUITE_P(Info, InfoCommand, ::testing::ValuesIn(kCases), CliCaseName());

} // namespace
