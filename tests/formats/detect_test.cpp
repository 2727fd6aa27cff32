// Detection of every input format: hand-built headers as a table (what is
// accepted with which parameters, what is refused with which message), WAV
// files made by sox and ffmpeg, archives by extension, and the failures that
// must leave the previous input alone.
#include <cerrno>
#include <sys/stat.h>

#include "tests/formats/formats_support.h"

namespace {

const char kInvalidWav[] = "Invalid WAV format.";
const char kNoSound[] = "The input file holds no sound.";
const char kInvalidWuk[] = "Invalid WUK format.";
const char kUnknownWukType[] = "Invalid WUK format.\n\nType ID unknown! Maybe a new format type?";

// What detection must find for an accepted file. The sample width is missing because the test
// expects 16 bits in each case.
struct Expected {
  FormatKind format;
  std::uint32_t rate;
  std::uint16_t channels;
  std::uint32_t interleave;
  std::uint64_t data_offset;
  std::uint64_t data_length;
};

struct DetectCase {
  std::string name;
  // The file name inside the scratch folder. Its extension matters: without a known header it
  // decides between VAS, STZ and RAW.
  std::string title;
  Bytes bytes;
  Expected expected{}; // when message is empty
  std::string message; // the one box a refusal shows
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

// Leaves the message empty, which is how the test knows that the file must be accepted.
DetectCase ok(std::string name, std::string title, Bytes bytes, Expected expected) {
  return {std::move(name), std::move(title), std::move(bytes), expected, {}};
}

// Leaves the expected parameters at zero; the test returns before it would look at them.
DetectCase refused(std::string name, std::string title, Bytes bytes, std::string message) {
  return {std::move(name), std::move(title), std::move(bytes), {}, std::move(message)};
}

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// Takes the bytes by value, so the edit changes a copy. The edit is a plain function pointer,
// which means a lambda passed here cannot capture anything.
Bytes with(Bytes b, void (*edit)(Bytes&)) {
  edit(b);
  return b;
}

// data_size is what the header claims and data_bytes is what the file really holds. Keeping them
// apart allows files that are cut short or that state no usable size.
Bytes wav_header(std::uint32_t rate, std::uint16_t channels, std::uint32_t data_size,
                 std::size_t data_bytes) {
  Bytes b = wav_file(Pcm(data_bytes / 2), rate, channels);
  set_le32(b, 40, data_size);
  return b;
}

// Builds a 64-byte header with big-endian fields and then silent data. The size field counts 16
// bytes more than the sound, so 0x1000 stands for 4080 bytes of data.
Bytes lom_file(std::uint32_t size_field, std::uint32_t rate, std::size_t data_bytes) {
  Bytes b(64 + data_bytes, 0);
  set_tag(b, 0, "LOMp");
  set_be32(b, 4, 3);
  set_be32(b, 12, size_field);
  set_be32(b, 16, rate);
  return b;
}

// The body is silence, 64 bytes unless a case asks for another length; the cases are about the
// header fields.
Bytes wuk(std::uint32_t type, std::uint32_t rate, std::uint32_t channels, std::uint32_t interleave,
          std::size_t body_bytes = 64) {
  return wuk_file(type, rate, channels, interleave, zeros(body_bytes));
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Stereo ADPCM sectors whose word at 0x30 is not zero (flag 0x02 blocks).
Bytes stz_data(std::size_t chunks) {
  // A chunk of 0x800 bytes per channel has 128 blocks of 16 bytes, or 128 x 28 = 3584 frames. Two
  // chunks are 7168 frames and take 2 x 2 x 0x800 = 0x2000 bytes.
  return stereo_adpcm_body(tone(chunks * 0x800 / 16 * 28, 2, 22050), 0x800, 0x02);
}

// Cuts a file after n bytes; n must not exceed its size, since the end of the range is not
// checked.
Bytes prefix(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<DetectCase> detect_cases() {
  using F = FormatKind;
  // Each entry puts 2048 bytes in front of its sound, so the file has 2048 + 0x400 + 2048 + 0x800
  // = 7168 bytes. The cases that use it expect the values of the first entry, which is the one
  // detection selects.
  const Bytes two_vas = concat({vas_entry(32000, zeros(0x400)), vas_entry(22050, zeros(0x800))});
  // A size field that reaches past the end of the file is cut to what is there: 100000 claimed and
  // 400 present give 400. A known header wins over the extension, as the two "HeaderDecides" cases
  // show, and the extension counts only without one.
  return {
      ok("WavMono", "a.wav", wav_header(8000, 1, 100, 100), {F::WavPcm, 8000, 1, 0, 44, 100}),
      ok("WavDataSizePastTheEnd", "a.wav", wav_header(44100, 2, 100000, 400),
         {F::WavPcm, 44100, 2, 0, 44, 400}),
      // fmt size 18 (two extra bytes) puts "data" at 38 and the sound at 46.
      ok("WavFmtOfEighteenBytes", "a.wav",
         with(wav_header(8000, 1, 0, 40),
              [](Bytes& b) {
                // The two new bytes move the data size field from 40 to 42, so it is written after
                // the insertion.
                set_le32(b, 16, 18);
                b.insert(b.begin() + 36, {0, 0});
                set_le32(b, 42, 40);
              }),
         {F::WavPcm, 8000, 1, 0, 46, 40}),
      refused("WavRateZero", "a.wav", wav_header(0, 1, 100, 100), kInvalidWav),
      refused("WavThreeChannels", "a.wav", wav_header(8000, 3, 100, 100),
              "Invalid WAV format.\n\nThe file has 3 channels: this utility only accepts mono and "
              "stereo audio files."),
      // A chunk named "LIST" where "data" stood: no data chunk is left.
      refused("WavWithoutDataChunk", "a.wav",
              with(wav_header(8000, 1, 100, 100), [](Bytes& b) { set_tag(b, 36, "LIST"); }),
              kInvalidWav),
      // LIST, bext and JUNK chunks before "data", one of odd size, as ffmpeg writes them.
      ok("WavChunksBetweenFmtAndData", "a.wav",
         with(wav_header(8000, 1, 100, 100),
              [](Bytes& b) {
                // The LIST chunk has 8 bytes of header, 7 of content and 1 of padding, and JUNK
                // has 8 + 4. Together they are 28 bytes, which moves the sound from 44 to 72. A
                // reader that forgot the padding would look for JUNK one byte too early.
                Bytes more(8 + 7 + 1 + 8 + 4, 0);
                set_tag(more, 0, "LIST");
                set_le32(more, 4, 7);
                set_tag(more, 16, "JUNK");
                set_le32(more, 20, 4);
                b.insert(b.begin() + 36, more.begin(), more.end());
              }),
         {F::WavPcm, 8000, 1, 0, 72, 100}),
      ok("WavDataSizeOfAPipe", "a.wav", wav_header(8000, 1, 0xFFFFFFFF, 100),
         {F::WavPcm, 8000, 1, 0, 44, 100}),
      refused("WavDataEmpty", "a.wav", wav_header(8000, 1, 0, 0), kNoSound),
      refused("WavHugeFmtSize", "a.wav",
              with(wav_header(8000, 1, 100, 100), [](Bytes& b) { set_le32(b, 16, 0xFFFFFFF0); }),
              kInvalidWav),
      refused("WavCutInItsFmtChunk", "a.wav", prefix(wav_header(8000, 1, 0, 0), 30), kInvalidWav),
      ok("LomSizeIncludesSixteen", "a.lom", lom_file(0x1000, 22050, 4080),
         {F::LomAdpcm, 22050, 1, 0, 64, 4080}),
      refused("LomSizeBelowSixteenIsEmpty", "a.lom", lom_file(8, 22050, 64), kNoSound),
      ok("LomSizePastTheEnd", "a.lom", lom_file(0x1000, 22050, 160),
         {F::LomAdpcm, 22050, 1, 0, 64, 160}),
      refused("LomRateZero", "a.lom", lom_file(0x1000, 0, 4080), "Invalid LOM format."),
      refused("LomCutBeforeItsRate", "a.lom", prefix(lom_file(0, 1, 0), 18), "Invalid LOM format."),
      ok("WukAdpcmStereo", "a.wuk", wuk(16, 22050, 2, 0x20, 640),
         {F::WukAdpcm, 22050, 2, 0x20, 40, 640}),
      ok("WukPcmMono", "a.ads", wuk(1, 11025, 1, 0x200, 1024),
         {F::WukPcm, 11025, 1, 0x200, 40, 1024}),
      ok("WukPcmStereoFrameInterleaved", "a.wuk", wuk(1, 11025, 2, 0),
         {F::WukPcm, 11025, 2, 0, 40, 64}),
      ok("WukMonoAdpcmIgnoresInterleave", "a.wuk", wuk(16, 8000, 1, 0),
         {F::WukAdpcm, 8000, 1, 0, 40, 64}),
      ok("WukBodySizePastTheEnd", "a.wuk",
         with(wuk(16, 8000, 1, 0, 100), [](Bytes& b) { set_le32(b, 36, 5000); }),
         {F::WukAdpcm, 8000, 1, 0, 40, 100}),
      refused("WukTypeZero", "a.wuk", wuk(0, 22050, 2, 0x20), kUnknownWukType),
      refused("WukCutBeforeItsFields", "a.wuk", prefix(wuk(16, 1, 1, 0), 14), kUnknownWukType),
      refused("WukWithoutBody", "a.wuk",
              with(wuk(16, 22050, 2, 0x20), [](Bytes& b) { set_tag(b, 32, "KWxx"); }), kInvalidWuk),
      refused("WukHugeHeaderChunk", "a.wuk",
              with(wuk(16, 22050, 2, 0x20), [](Bytes& b) { set_le32(b, 4, 0xFFFFFFF8); }),
              kInvalidWuk),
      refused("WukRateZero", "a.wuk", wuk(16, 0, 2, 0x20), kInvalidWuk),
      refused("WukThreeChannels", "a.wuk", wuk(16, 22050, 3, 0x20), kInvalidWuk),
      refused("WukAdpcmInterleaveZero", "a.wuk", wuk(16, 22050, 2, 0), kInvalidWuk),
      refused("WukAdpcmInterleaveNotBlocks", "a.wuk", wuk(16, 22050, 2, 24), kInvalidWuk),
      refused("WukAdpcmInterleaveTooLarge", "a.wuk", wuk(16, 22050, 2, 0x100010), kInvalidWuk),
      ok("WukAdpcmInterleaveLargest", "a.wuk", wuk(16, 22050, 2, 0x100000),
         {F::WukAdpcm, 22050, 2, 0x100000, 40, 64}),
      refused("WukPcmInterleaveOdd", "a.wuk", wuk(1, 22050, 2, 0x201), kInvalidWuk),
      refused("WukPcmInterleaveTooLarge", "a.wuk", wuk(1, 22050, 2, 0x100002), kInvalidWuk),
      refused("WukRateAboveAnySound", "a.wuk", wuk(1, 0x100001, 1, 0), kInvalidWuk),
      ok("HeaderDecidesOverVasExtension", "a.vas", wuk(1, 11025, 1, 0x200),
         {F::WukPcm, 11025, 1, 0x200, 40, 64}),
      ok("HeaderDecidesOverRawExtension", "a.raw", wav_header(8000, 1, 100, 100),
         {F::WavPcm, 8000, 1, 0, 44, 100}),
      ok("VasUpperCaseExtension", "SOUND.VAS", two_vas,
         {F::VasAdpcm, 32000, 2, 0x200, 2048, 0x400}),
      ok("VasEntryPastTheEnd", "a.vas", prefix(two_vas, 2048 + 100),
         {F::VasAdpcm, 32000, 2, 0x200, 2048, 100}),
      refused("VasRateZero", "a.vas",
              concat({vas_entry(32000, zeros(0x400)), vas_entry(0, zeros(0x400))}),
              "Invalid VAS format."),
      refused("VasEmpty", "a.vas", {}, "VAS file does not contain an audio stream."),
      ok("StzTwoChunks", "a.stz",
         concat({stz_entry(24000, stz_data(2)), stz_entry(22050, stz_data(1))}),
         {F::StzAdpcm, 24000, 2, 0x800, 2048, 0x2000}),
      refused("StzRateZero", "a.StZ", stz_entry(0, stz_data(1)), "Invalid STZ format."),
      refused("StzEmpty", "a.stz", {}, "STZ file does not contain an audio stream."),
      ok("RawWithoutExtension", "noise", text_bytes(std::string(10000, 'x')),
         {F::RawPcm, 48000, 2, 0, 0, 10000}),
      ok("RawShorterThanAnyHeader", "a.pcm", text_bytes("RIF"), {F::RawPcm, 48000, 2, 0, 0, 3}),
      refused("RawEmpty", "a.raw", {}, kNoSound),
  };
}

class Detect : public testing::TestWithParam<DetectCase> {};

TEST_P(Detect, AcceptsOrRefusesWithItsMessage) {
  const DetectCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.file(c.title);
  write_bytes(path, c.bytes);
  AudioSession session;
  const bool ok = detect(session, path);
  // A refused file must show exactly one box with this text; a second box or a different one fails
  // the comparison.
  if (!c.message.empty()) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(recorded_box_texts(), std::vector<std::string>{c.message});
    return;
  }
  ASSERT_TRUE(ok) << testing::PrintToString(recorded_box_texts());
  // Success has to be silent, so a warning about a shortened size would fail here too.
  EXPECT_TRUE(recorded_boxes().empty());
  const FileParams& in = session.input;
  EXPECT_EQ(in.format, c.expected.format);
  EXPECT_EQ(in.sample_rate, c.expected.rate);
  EXPECT_EQ(in.bits, 16);
  EXPECT_EQ(in.channels, c.expected.channels);
  EXPECT_EQ(in.interleave, c.expected.interleave);
  EXPECT_EQ(in.data_offset, c.expected.data_offset);
  EXPECT_EQ(in.data_length, c.expected.data_length);
  // The size of the whole file, which stays apart from data_length even when the header claims
  // more than there is.
  EXPECT_EQ(in.file_size, c.bytes.size());
  EXPECT_EQ(in.path, path);
  EXPECT_EQ(in.title, c.title);
}

// The case names become test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Headers, Detect, testing::ValuesIn(detect_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Detect, ArchivesListEveryEntryWithPathAndSize) {
  ScratchDir dir;
  const std::string vas = dir.file("two.vas");
  write_bytes(vas, concat({vas_entry(32000, zeros(0x400)), vas_entry(22050, zeros(0x800))}));
  const std::string stz = dir.file("two.stz");
  write_bytes(stz, concat({stz_entry(24000, stz_data(2)), stz_entry(22050, stz_data(1))}));
  struct Entry {
    std::uint32_t rate;
    std::uint64_t offset, length;
  };
  // The second offset adds up what lies before it: 2048 bytes and the sound of the first entry,
  // then 2048 bytes of its own. For the VAS file this gives 2048 + 0x400 + 2048 = 5120.
  const std::vector<std::pair<std::string, std::vector<Entry>>> files = {
      {vas, {{32000, 2048, 0x400}, {22050, 2048 + 0x400 + 2048, 0x800}}},
      {stz, {{24000, 2048, 0x2000}, {22050, 2048 + 0x2000 + 2048, 0x1000}}},
  };
  for (const auto& [path, entries] : files) {
    AudioSession session;
    ASSERT_TRUE(detect(session, path)) << path;
    ASSERT_EQ(session.streams.entries.size(), entries.size()) << path;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const FileParams& e = session.streams.entries[i];
      EXPECT_EQ(e.stream_number, i);
      EXPECT_EQ(e.sample_rate, entries[i].rate);
      EXPECT_EQ(e.data_offset, entries[i].offset);
      // Both values count from the start of the archive and not from the start of the entry.
      EXPECT_EQ(e.header_skip, entries[i].offset);
      EXPECT_EQ(e.data_length, entries[i].length);
      EXPECT_EQ(e.path, path);
      EXPECT_EQ(e.title, title_of(path));
      EXPECT_EQ(e.file_size, read_bytes(path).size());
    }
    // Selecting an entry makes it the input of the session, as the rate of 22050 shows. Entries
    // count from zero, so number 2 is one past the end and is refused.
    EXPECT_TRUE(select_stream(session, 1));
    EXPECT_EQ(session.streams.selected, 1);
    EXPECT_EQ(session.input.sample_rate, 22050u);
    EXPECT_FALSE(select_stream(session, 2));
  }
}

TEST(Detect, ArchiveOfMoreThan256EntriesListsTheFirst256) {
  ScratchDir dir;
  Bytes file;
  for (int i = 0; i < 300; ++i) {
    // The rate doubles as a serial number: entry 255 has 8000 + 255 = 8255 Hz, which proves that
    // the first 256 entries were kept and in their order.
    const Bytes entry = vas_entry(8000 + i, zeros(0x400));
    file.insert(file.end(), entry.begin(), entry.end());
  }
  write_bytes(dir.file("many.vas"), file);
  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("many.vas")));
  ASSERT_EQ(session.streams.entries.size(), 256u);
  EXPECT_EQ(session.streams.entries[255].sample_rate, 8255u);
}

TEST(Detect, WavFilesOfSoxAndFfmpeg) {
  const std::vector<std::tuple<std::string, std::uint32_t, std::uint16_t>> files = {
      {"sox_8000_1.wav", 8000, 1},      {"sox_11025_2.wav", 11025, 2},
      {"sox_48000_2.wav", 48000, 2},    {"ffmpeg_16000_1.wav", 16000, 1},
      {"ffmpeg_44100_2.wav", 44100, 2}, {"ffmpeg_8000_2.wav", 8000, 2},
  };
  for (const auto& [name, rate, channels] : files) {
    const std::string path = media_path("wavory/" + name);
    AudioSession session;
    ASSERT_TRUE(detect(session, path)) << name;
    EXPECT_EQ(session.input.format, FormatKind::WavPcm);
    EXPECT_EQ(session.input.sample_rate, rate) << name;
    EXPECT_EQ(session.input.channels, channels) << name;
    // One second and one frame, as soxi counts it.
    EXPECT_EQ(session.input.data_length, 2u * channels * (rate + 1)) << name;
    // The same length again, this time with the frames that soxi counts. For sox_8000_1.wav both
    // come to 2 x 1 x 8001 = 16002 bytes.
    EXPECT_EQ(session.input.data_length, 2u * channels * soxi_view(path).frames) << name;
  }
}

// Files Wavory once refused: ffmpeg's LIST chunk between "fmt " and "data",
// 32-bit float (format tag 3, an 18-byte fmt chunk and a fact chunk), 8-bit samples.
TEST(Detect, WavFilesOfFfmpegAndSoxWithOtherChunksAndSamples) {
  // The first value of the coding is the number of bytes per sample in the file. It scales the
  // expected length: 3200 samples of four-byte float are 12800 bytes. The bits field stays at 16
  // for all three files, so the width in the file has to be taken from coding.
  const struct {
    const char* name;
    SampleCoding coding;
  } files[] = {
      {"ffmpeg_list.wav", {2, false, false, false}},
      {"float.wav", {4, true, false, false}},
      {"eight_bit.wav", {1, false, false, true}},
  };
  for (const auto& f : files) {
    AudioSession session;
    EXPECT_TRUE(detect(session, media_path(std::string("wavory/") + f.name))) << f.name;
    EXPECT_TRUE(recorded_boxes().empty()) << f.name;
    EXPECT_EQ(session.input.format, FormatKind::WavPcm) << f.name;
    EXPECT_EQ(session.input.bits, 16) << f.name;
    EXPECT_TRUE(session.input.coding == f.coding) << f.name;
    // 0.2 s at 16000 Hz, mono.
    EXPECT_EQ(session.input.data_length, 3200u * f.coding.bytes) << f.name;
  }
}

TEST(Detect, SystemFailuresReportTheSystemError) {
  ScratchDir dir;
  AudioSession session;
  EXPECT_FALSE(detect(session, dir.file("missing.wav")));
  ASSERT_EQ(recorded_boxes().size(), 1u);
  // The box must be marked as a system error and carry ENOENT, so that the reason for the failed
  // open is not lost.
  EXPECT_TRUE(recorded_boxes()[0].system_error);
  EXPECT_EQ(recorded_boxes()[0].text, "Unable to open input file.");
  EXPECT_EQ(recorded_boxes()[0].error_number, ENOENT);
}

// What is not a regular file is refused before anything is read from it: a
// FIFO without a writer would never deliver a byte, a device never end.
TEST(Detect, NonRegularFilesAreRefusedBeforeReading) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // A FIFO, an endless device and a folder, one for each kind that the message names. Without the
  // check the first would block the test and the second would keep it reading.
  for (const std::string& path : {dir.file("fifo"), std::string("/dev/zero"), dir.path()}) {
    AudioSession session;
    EXPECT_FALSE(detect(session, path)) << path;
    EXPECT_EQ(recorded_box_texts(),
              std::vector<std::string>{
                  "The input file is not a regular file (it is a FIFO, a device or a folder)."})
        << path;
  }
}

TEST(Detect, FailureLeavesTheInputAndStreamListAsTheyWere) {
  ScratchDir dir;
  write_bytes(dir.file("two.vas"),
              concat({vas_entry(32000, zeros(0x400)), vas_entry(22050, zeros(0x800))}));
  write_bytes(dir.file("bad.wuk"), wuk(0, 22050, 2, 0x20));
  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("two.vas")));
  // Selecting the second entry moves the session away from what a fresh detection gives, so a
  // failure that reset the selection would be noticed.
  ASSERT_TRUE(select_stream(session, 1));
  // Two ways to fail: this file opens but has a bad header, and the next one cannot be opened at
  // all.
  EXPECT_FALSE(detect(session, dir.file("bad.wuk")));
  EXPECT_FALSE(detect(session, dir.file("missing.wav")));
  EXPECT_EQ(session.input.path, dir.file("two.vas"));
  EXPECT_EQ(session.input.sample_rate, 22050u);
  EXPECT_EQ(session.streams.entries.size(), 2u);
  EXPECT_EQ(session.streams.selected, 1);
}

TEST(Detect, ArchiveScanShowsItsProgressWindow) {
  ScratchDir dir;
  write_bytes(dir.file("two.vas"),
              concat({vas_entry(32000, zeros(0x400)), vas_entry(22050, zeros(0x800))}));
  AudioSession session;
  // Progress goes by bytes scanned and is rounded down: 3072 x 100 / 7168 is 42.8 and shows as 42.
  ASSERT_TRUE(detect(session, dir.file("two.vas")));
  // 3072 of 7168 bytes scanned after the first entry, all after the second.
  EXPECT_EQ(recorded_progress(),
            (std::vector<std::string>{"begin Scanning VAS File...", "set 42", "set 100", "end"}));
}

TEST(Detect, HeaderSkipOfRawInputRunsToTheEnd) {
  ScratchDir dir;
  write_bytes(dir.file("a.raw"), text_bytes(std::string(10000, 'x')));
  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("a.raw")));
  // A skip of 0x100 leaves 10000 - 256 = 9744 bytes. A skip to the end or beyond it leaves zero
  // and must not wrap around to a huge length, while the offset keeps the value as typed, even
  // above 32 bits.
  for (const auto& [skip, length] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {0x100, 10000 - 0x100}, {10000, 0}, {0x100000000ull, 0}}) {
    session.input.header_skip = skip;
    ASSERT_TRUE(apply_header_skip(session));
    EXPECT_EQ(session.input.data_offset, skip);
    EXPECT_EQ(session.input.data_length, length);
  }
  // With the file gone the call fails and the length drops to zero, so no length from an earlier
  // skip remains.
  session.input.path = dir.file("gone.raw");
  EXPECT_FALSE(apply_header_skip(session));
  EXPECT_EQ(session.input.data_length, 0u);
}

} // namespace
