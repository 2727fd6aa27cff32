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
  // The PCM of a WAV file without its header, described on the command line.
  // The output is derived from the file as opened (RAW: 48000 Hz stereo), so
  // it is given its own rate and channels too.
  ScratchDir dir;
  ProgramHome home;
  const Bytes wav = read_bytes(media_path("wavory/sox_22050_1.wav"));
  Bytes raw(wav.begin() + 44, wav.end());
  raw.insert(raw.begin(), 0x2C, 0xAB); // a header of 0x2C bytes to skip
  write_bytes(dir.file("voice.pcm"), raw);
  const ProcessResult run =
      run_wavory(home, {dir.file("voice.pcm"), dir.file("voice.wav"), "/IF22050", "/IC1", "/IH2C",
                        "/OTWAVU", "/OF22050", "/OC1"});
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
        RefusalCase{"Help",
                    {"/?"},
                    "",
                    "Valid command line options:\n\n/IFnnnnn\tInput frequency\n/ICn\tInput "
                    "channels\n/IIxxxx\tInput interleave (hex)\n/IHxxxx\tInput headerskip "
                    "(hex)\n/OTtttt\tOutput type (WAVU, LOMC,\n\t WUKU, WUKC, RAWU, "
                    "RAWC)\n/OFnnnnn\tOutput frequency\n/OCn\tOutput channels\n/OIxxxx\tOutput "
                    "interleave (hex)\n\"InputFile\"\tInput file to play/convert\n\"OutputFile\"\t"
                    "Output file to convert to\n"}),
    [](const auto& info) { return info.param.name; });

} // namespace
