// The wavory program without a display, as scripts use it: for every output
// type it writes the bytes the conversion library writes for the same input
// and options; its refusals print their box on standard error and end with
// status 255 before any conversion, and only a run that ends normally saves
// the settings.
#include <ctime>
#include <filesystem>

#include "tests/formats/formats_support.h"

namespace {

using F = FormatKind;

// A fresh settings and runtime folder for each run of the program.
struct ProgramHome {
  ScratchDir dir;
  ProgramHome() {
    std::filesystem::create_directory(dir.file("runtime"));
    std::filesystem::permissions(dir.file("runtime"), std::filesystem::perms::owner_all);
  }
  std::string settings() const { return dir.file("config/Tallowind/Wavory.ini"); }
};

ProcessResult run_wavory(const ProgramHome& home, const std::vector<std::string>& args) {
  std::vector<std::string> argv{WAVORY_BIN, "-platform", "offscreen"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, {},
                     {"XDG_CONFIG_HOME=" + home.dir.file("config"),
                      "XDG_RUNTIME_DIR=" + home.dir.file("runtime")});
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  char date[11];
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  return date;
}

// A ZMS file of kelmux with a stereo ADPCM stream 0 and a mono PCM stream 1.
std::string two_stream_zms(const ScratchDir& dir) {
  const auto encode = [&dir](const std::string& name, const std::string& wav, bool adpcm) {
    std::vector<std::string> args{"e", "-o"};
    if (adpcm)
      args.push_back("-a");
    args.insert(args.end(), {media_path("wavory/" + wav), dir.file(name + ".ads")});
    EXPECT_EQ(run_kelmux(args).status, 0);
    return dir.file(name + ".ads");
  };
  write_text(dir.file("movie.mux"), "zms\nstream adpcm:0\n  input \"" +
                                        encode("s0", "ffmpeg_22050_2.wav", true) +
                                        "\"\nend\nstream pcm:1\n  input \"" +
                                        encode("s1", "sox_44100_1.wav", false) + "\"\nend\nend\n");
  EXPECT_EQ(run_kelmux({"m", "-o", dir.file("movie.mux"), dir.file("movie.zms")}).status, 0);
  return dir.file("movie.zms");
}

struct ProgramCase {
  std::string name;
  std::string input;             // under the media folder; "zms": a two-stream ZMS file
  std::vector<std::string> args; // IN and OUT stand for the two file names
  FormatKind format;             // what the library is given for the same run
  std::uint32_t rate = 0, channels = 0, interleave = 0;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class WavoryProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(WavoryProgram, WritesWhatTheLibraryWrites) {
  const ProgramCase& c = GetParam();
  ScratchDir dir;
  ProgramHome home;
  const std::string input = c.input == "zms" ? two_stream_zms(dir) : media_path(c.input);
  // The same name in two folders: LOM headers hold the name.
  std::filesystem::create_directory(dir.file("program"));
  std::filesystem::create_directory(dir.file("library"));
  const std::string ours = dir.file("program/sound.out");
  std::vector<std::string> args;
  for (const std::string& a : c.args)
    args.push_back(a == "IN" ? input : a == "OUT" ? ours : a);
  const ProcessResult run = run_wavory(home, args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");

  AudioSession library;
  ASSERT_TRUE(detect(library, input));
  ASSERT_TRUE(convert(library, dir.file("library/sound.out"), c.format, c.rate,
                      static_cast<std::uint16_t>(c.channels), c.interleave));
  const Bytes written = read_bytes(ours);
  ASSERT_GT(written.size(), 64u);
  EXPECT_TRUE(written == read_bytes(dir.file("library/sound.out")));
  if (c.format == F::WavPcm) {
    // The date of the run stands in the LIST chunk's ICRD entry.
    const std::string tail(written.end() - 12, written.end() - 2);
    EXPECT_EQ(tail, today());
  }
  EXPECT_TRUE(file_exists(home.settings())); // a normal end saves the settings
}

INSTANTIATE_TEST_SUITE_P(
    EveryOutputType, WavoryProgram,
    testing::Values(ProgramCase{"WavFewerChannelsOtherRate",
                                "wavory/ffmpeg_44100_2.wav",
                                {"IN", "OUT", "/OTWAVU", "/OF22050", "/OC1"},
                                F::WavPcm,
                                22050,
                                1},
                    ProgramCase{"WukPcmUnits",
                                "wavory/sox_11025_2.wav",
                                {"IN", "OUT", "/OTWUKU", "/OI200"},
                                F::WukPcm,
                                0,
                                0,
                                0x200},
                    ProgramCase{"WukAdpcmChunks",
                                "wavory/sweep_stereo.wav",
                                {"IN", "OUT", "/otwukc", "-oi20"},
                                F::WukAdpcm,
                                0,
                                0,
                                0x20},
                    ProgramCase{"LomOtherRate",
                                "wavory/sox_22050_1.wav",
                                {"IN", "OUT", "/OTLOMC", "/OF44100"},
                                F::LomAdpcm,
                                44100},
                    ProgramCase{"RawPcmMoreChannels",
                                "wavory/ffmpeg_16000_1.wav",
                                {"IN", "OUT", "/OTRAWU", "/OC2", "/OI100"},
                                F::RawPcm,
                                0,
                                2,
                                0x100},
                    ProgramCase{"RawAdpcm",
                                "wavory/noise_stereo.wav",
                                {"IN", "OUT", "/OTRAWC", "/OI40"},
                                F::RawAdpcm,
                                0,
                                0,
                                0x40},
                    ProgramCase{"ZmsStreamToTheDerivedWuk", "zms", {"IN", "OUT"}, F::WukAdpcm},
                    ProgramCase{"OptionsBeforeTheNames",
                                "wavory/sox_48000_2.wav",
                                {"/OTWUKC", "-OI100", "IN", "OUT"},
                                F::WukAdpcm,
                                0,
                                0,
                                0x100}),
    [](const auto& info) { return info.param.name; });

TEST(WavoryProgramRaw, LayoutOptionsDescribeAHeaderlessFile) {
  // The PCM of a WAV file without its header, described on the command line;
  // the output takes the rate and channels given for the input.
  ScratchDir dir;
  ProgramHome home;
  const Bytes wav = read_bytes(media_path("wavory/sox_22050_1.wav"));
  Bytes raw(wav.begin() + 44, wav.end());
  raw.insert(raw.begin(), 0x2C, 0xAB); // a header of 0x2C bytes to skip
  write_bytes(dir.file("voice.pcm"), raw);
  const ProcessResult run = run_wavory(
      home, {dir.file("voice.pcm"), dir.file("voice.wav"), "/IF22050", "/IC1", "/IH2C", "/OTWAVU"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(sox_pcm(dir.file("voice.wav")), sox_pcm(media_path("wavory/sox_22050_1.wav")));
}

struct RefusalCase {
  std::string name;
  std::vector<std::string> args; // "IN" is a WAV file that exists
  std::string err;
  std::string out;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class WavoryProgramRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(WavoryProgramRefusal, PrintsItsBoxAndEndsWith255) {
  const RefusalCase& c = GetParam();
  ScratchDir dir;
  ProgramHome home;
  std::vector<std::string> args;
  for (const std::string& a : c.args)
    args.push_back(a == "IN"                 ? media_path("wavory/sox_11025_2.wav")
                   : a.rfind("DIR/", 0) == 0 ? dir.file(a.substr(4))
                                             : a);
  const ProcessResult run = run_wavory(home, args);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, c.out);
  EXPECT_FALSE(file_exists(home.settings()));
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
}

const std::string kInvalid =
    "Error: Invalid command line option. Run with '/?' to list all available options.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, WavoryProgramRefusal,
    testing::Values(
        RefusalCase{"UnknownOption", {"/xy5"}, kInvalid, ""},
        RefusalCase{"FrequencyWithoutValue", {"IN", "DIR/out.wav", "/of"}, kInvalid, ""},
        RefusalCase{"ThirdFileName", {"IN", "DIR/a.wav", "DIR/b.wav"}, kInvalid, ""},
        RefusalCase{"MissingInput",
                    {"DIR/missing.wav", "DIR/out.wav"},
                    "Error: Input audio file not found, or cannot be accessed.\n",
                    ""},
        RefusalCase{"RefusedInput",
                    {media_path("wavory/six_channels.wav"), "DIR/out.wav"},
                    "Error: Invalid WAV format.\n\nThe file has 6 channels: this utility only "
                    "accepts mono and stereo audio files.\n",
                    ""},
        RefusalCase{"DeviceInput",
                    {"/dev/null", "DIR/out.wav"},
                    "Error: The input file is not a regular file (it is a FIFO, a device or a "
                    "folder).\n",
                    ""},
        RefusalCase{"OutputFolderMissing",
                    {"IN", "DIR/missing/out.wav"},
                    "Error: Unable to open output file.\n\nReason:\nNo such file or directory\n",
                    ""},
        RefusalCase{"OutputRangeChecked",
                    {"IN", "DIR/out.wav", "/OF96000"},
                    "Output Frequency: Value must be between 11025 and 48000.\n",
                    ""},
        RefusalCase{"StreamPastTheOnlyOne",
                    {"IN", "DIR/out.wav", "/IS1"},
                    "Error: The input file holds 1 stream (numbered from 0 to 0): there is no "
                    "stream 1.\n",
                    ""},
        RefusalCase{"InterleaveTooLarge",
                    {"IN", "DIR/out.wuk", "/OTWUKC", "/OI10000000"},
                    "Error: Interleave 0x10000000 is too large: it can be at most 0x100000 "
                    "bytes.\n",
                    ""},
        RefusalCase{"InterleaveOfNineDigits",
                    {"IN", "DIR/out.wuk", "/OTWUKC", "/OI100000010"},
                    "Output Interleave: Value must be between 0x0 and 0xFFFFFFFF.\n",
                    ""},
        RefusalCase{"Help",
                    {"/?"},
                    "",
                    "Valid command line options:\n\n/IFnnnnn\tInput frequency\n/ICn\tInput "
                    "channels\n/IIxxxx\tInput interleave (hex)\n/IHxxxx\tInput headerskip "
                    "(hex)\n/ISn\tInput stream (from 0)\n/OTtttt\tOutput type (WAVU, LOMC,\n\t "
                    "WUKU, WUKC, RAWU, "
                    "RAWC)\n/OFnnnnn\tOutput frequency\n/OCn\tOutput channels\n/OIxxxx\tOutput "
                    "interleave (hex)\n\"InputFile\"\tInput file to play/convert\n\"OutputFile\"\t"
                    "Output file to convert to\n"}),
    [](const auto& info) { return info.param.name; });

// What the output header says, read back.
struct HeaderView {
  std::string magic; // "RIFF", "KWhd" or "LOMp"
  std::uint32_t wuk_format = 0, rate = 0, channels = 0, interleave = 0;
  bool operator==(const HeaderView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const HeaderView& v) {
  return os << v.magic << " format " << v.wuk_format << ", " << v.rate << " Hz, " << v.channels
            << " channels, interleave 0x" << std::hex << v.interleave << std::dec;
}

HeaderView header_of(const std::string& path) {
  const Bytes b = read_bytes(path);
  HeaderView v;
  if (b.size() < 64)
    return v;
  v.magic = std::string(b.begin(), b.begin() + 4);
  if (v.magic == "RIFF") {
    v.channels = le32_at(b, 22) & 0xFFFF;
    v.rate = le32_at(b, 24);
  } else if (v.magic == "KWhd") {
    v.wuk_format = le32_at(b, 8) & 0xFFFF;
    v.rate = le32_at(b, 12);
    v.channels = le32_at(b, 16) & 0xFFFF;
    v.interleave = le32_at(b, 20);
  } else if (v.magic == "LOMp") {
    v.rate = be32_at(b, 16);
    v.channels = 1;
  }
  return v;
}

struct RuleCase {
  std::string name;
  std::string input;             // "raw" (PCM without header), "vas", "stz", "zms" or a media file
  std::vector<std::string> args; // after the input and output names
  std::string output;            // the output's name
  HeaderView expected;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class WavoryCommandLineRule : public testing::TestWithParam<RuleCase> {};

// Two-entry archives: entry 0 at 32000 Hz, entry 1 at 22050 Hz.
std::string make_input(const ScratchDir& dir, const std::string& kind) {
  if (kind == "raw") {
    write_bytes(dir.file("take.pcm"), bytes_of(tone(22050, 2, 22050)));
    return dir.file("take.pcm");
  }
  if (kind == "vas") {
    write_bytes(dir.file("two.vas"),
                concat({vas_entry(32000, stereo_adpcm_body(tone(2240, 2, 32000), 0x200, 2)),
                        vas_entry(22050, stereo_adpcm_body(tone(2240, 2, 22050), 0x200, 2))}));
    return dir.file("two.vas");
  }
  if (kind == "stz") {
    const auto sectors = [](double rate) {
      return stereo_adpcm_body(tone(0x1000 / 16 * 28, 2, rate), 0x800, 0x02);
    };
    write_bytes(dir.file("two.stz"),
                concat({stz_entry(32000, sectors(32000)), stz_entry(22050, sectors(22050))}));
    return dir.file("two.stz");
  }
  if (kind == "zms")
    return two_stream_zms(dir);
  return media_path(kind);
}

// Each rule of the command line, judged by the header of the file written.
TEST_P(WavoryCommandLineRule, WritesTheHeaderTheOptionsAskFor) {
  const RuleCase& c = GetParam();
  ScratchDir dir;
  ProgramHome home;
  std::vector<std::string> args{make_input(dir, c.input), dir.file(c.output)};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProcessResult run = run_wavory(home, args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(header_of(dir.file(c.output)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavoryCommandLineRule,
    testing::Values(
        // Options of a headerless input reach the output derived from it.
        RuleCase{"RawRateAndChannelsReachTheOutput",
                 "raw",
                 {"/IF22050", "/IC1", "/OTWAVU"},
                 "out.wav",
                 {"RIFF", 0, 22050, 1, 0}},
        RuleCase{"RawInterleaveReachesTheOutput",
                 "raw",
                 {"/IH100", "/II400", "/OTWUKC"},
                 "out.wuk",
                 {"KWhd", 16, 48000, 2, 0x400}},
        RuleCase{"ExplicitOutputOptionsWin",
                 "raw",
                 {"/IF22050", "/II400", "/OF44100", "/OTWUKU", "/OI200"},
                 "out.wuk",
                 {"KWhd", 1, 44100, 2, 0x200}},
        // Without /OT the output's name chooses its type.
        RuleCase{"WavNameWritesWav", "vas", {}, "out.wav", {"RIFF", 0, 32000, 2, 0}},
        RuleCase{"AdsNameKeepsAdpcm", "vas", {}, "out.ads", {"KWhd", 16, 32000, 2, 0x200}},
        RuleCase{"WukNameKeepsPcm",
                 "wavory/sox_11025_2.wav",
                 {},
                 "out.wuk",
                 {"KWhd", 1, 11025, 2, 0}},
        RuleCase{
            "LomNameWritesLom", "wavory/sox_11025_2.wav", {}, "out.lom", {"LOMp", 0, 11025, 1, 0}},
        RuleCase{
            "OtherNameKeepsTheDerivedType", "vas", {}, "out.bin", {"KWhd", 16, 32000, 2, 0x200}},
        RuleCase{"TypeOptionWinsOverTheName",
                 "wavory/sox_11025_2.wav",
                 {"/OTWUKU"},
                 "out.wav",
                 {"KWhd", 1, 11025, 2, 0}},
        // /IS picks the stream, counted from 0.
        RuleCase{"SecondZmsStream", "zms", {"/IS1"}, "out.wuk", {"KWhd", 1, 44100, 1, 0}},
        RuleCase{"SecondVasEntry", "vas", {"/IS1"}, "out.wuk", {"KWhd", 16, 22050, 2, 0x200}},
        RuleCase{"SecondStzEntry", "stz", {"/IS1"}, "out.wuk", {"KWhd", 16, 22050, 2, 0x800}}),
    [](const auto& info) { return info.param.name; });

TEST(WavoryCommandLineStream, PastTheLastIsRefusedWithTheCount) {
  for (const std::string kind : {"zms", "vas", "stz"}) {
    ScratchDir dir;
    ProgramHome home;
    const ProcessResult run = run_wavory(home, {make_input(dir, kind), dir.file("o.wuk"), "/IS2"});
    EXPECT_EQ(run.status, 255) << kind;
    EXPECT_EQ(run.err, "Error: The input file holds 2 streams (numbered from 0 to 1): there is no "
                       "stream 2.\n")
        << kind;
    EXPECT_FALSE(file_exists(dir.file("o.wuk"))) << kind;
  }
}

// -h and --help print the options on standard output and end with status 0,
// as every Linux tool does; nothing else runs.
TEST(WavoryCommandLineHelp, PrintsTheOptionsOnStandardOutput) {
  for (const std::string word : {"--help", "-h"}) {
    ProgramHome home;
    const ProcessResult run = run_wavory(home, {word});
    EXPECT_EQ(run.status, 0) << word;
    EXPECT_EQ(run.err, "") << word;
    for (const char* option : {"Usage: wavory", "/IFnnnnn", "/ISn", "/OTtttt", "\"OutputFile\""})
      EXPECT_NE(run.out.find(option), std::string::npos) << word << " " << option;
    EXPECT_FALSE(file_exists(home.settings())) << word;
  }
}

// A failure after any input, archives and movies among them, shows its
// message and ends with status 255: never a crash, whatever windows were
// open (under the sanitizers: nothing used after its end).
TEST(WavoryProgramEnd, FailureAfterAnyInputEndsWithItsMessage) {
  ScratchDir dir;
  const Bytes body = stereo_adpcm_body(tone(3000, 2, 22050), 0x200, 0x02);
  write_bytes(dir.file("a.vas"), vas_entry(22050, body));
  write_bytes(dir.file("a.stz"), stz_entry(22050, body));
  const std::vector<std::string> inputs = {dir.file("a.vas"), dir.file("a.stz"),
                                           two_stream_zms(dir)};
  for (const std::string& input : inputs) {
    ProgramHome home;
    const ProcessResult run = run_wavory(home, {input, dir.file("missing/out.wav")});
    EXPECT_EQ(run.status, 255) << input;
    EXPECT_EQ(run.err, "Error: Unable to open output file.\n\nReason:\nNo such file or directory\n")
        << input;
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing"))) << input;
  }
}

// An output whose 32-bit header sizes could not count it is refused before
// anything is made: a sparse WAV input of 16-bit mono at 11025 Hz whose
// 1 GiB of samples would become over 4 GiB at 48000 Hz in stereo.
TEST(WavoryProgramEnd, OutputTooLargeForItsHeaderIsRefusedAtOnce) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("out"));
  const std::uint32_t data_bytes = std::uint32_t{1} << 30;
  Bytes header = wav_file({}, 11025, 1);
  set_le32(header, 4, data_bytes + 36);
  set_le32(header, 40, data_bytes);
  write_bytes(dir.file("big.wav"), header);
  std::filesystem::resize_file(dir.file("big.wav"), header.size() + std::uint64_t{data_bytes});
  struct Type {
    const char* option;
    const char* family;
  };
  for (const Type& type : {Type{"/OTWAVU", "WAV"}, Type{"/OTWUKU", "WUK"}}) {
    ProgramHome home;
    const ProcessResult run = run_wavory(
        home, {dir.file("big.wav"), dir.file("out/big.out"), type.option, "/OF48000", "/OC2"});
    EXPECT_EQ(run.status, 255) << type.option;
    EXPECT_NE(run.err.find(std::string("a ") + type.family + " file holds at most 4294967295"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out"))) << type.option;
  }
}

} // namespace
