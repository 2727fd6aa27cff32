// Reading Wavory's command line word by word: which words are options and
// which file names, every option with its values and case rule, and where
// reading stops (help, a word not allowed, an input that does not exist).
#include <gtest/gtest.h>

#include "player/ui/command_line.h"
#include "tests/support/files.h"

namespace {

using Outcome = CommandLine::Outcome;
using V = ValueOption;

// A dash makes a word an option whatever follows, as in "-a/b". A slash does so only when it is
// the word's single one: "/h" is an option, "/tmp/in.wav" a file name. An empty word counts as a
// name.
TEST(CommandLineWords, OptionsStartWithADashOrWithASlashAndNoOtherSlash) {
  for (const char* option : {"/OTWAVU", "/?", "/IF22050", "-of44100", "-", "/", "-a/b", "/h"})
    EXPECT_TRUE(is_option_word(option)) << option;
  for (const char* name : {"/tmp/in.wav", "//in.wav", "in.wav", "./-in.wav", "", "a/b", "?"})
    EXPECT_FALSE(is_option_word(name)) << name;
}

// Dots in folder names play no part, a name without a slash is its own title, and a trailing slash
// leaves the title empty.
TEST(CommandLineWords, TitleIsTheNameAfterTheLastSlash) {
  EXPECT_EQ(path_title("/music/take.1/voice.wuk"), "voice.wuk");
  EXPECT_EQ(path_title("voice.wuk"), "voice.wuk");
  EXPECT_EQ(path_title("folder/"), "");
}

struct StopCase {
  // Becomes the end of the test's name through the lambda given to the suite, so it has to be
  // unique and made of letters, digits or underscores.
  std::string name;
  std::vector<std::string> words;
  Outcome outcome;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class CommandLineStops : public testing::TestWithParam<StopCase> {};

// Reading ends at the first word that decides the outcome, so order matters: "/?" before "/xy5"
// gives Help, the reverse gives Invalid. "/in.wav" has one slash and fails as an unknown option,
// while "/nonexistent/in.wav" is a name and fails as a missing input.
TEST_P(CommandLineStops, AtTheFirstWordThatEndsTheRun) {
  const StopCase& c = GetParam();
  EXPECT_EQ(parse_arguments(c.words).outcome, c.outcome);
}

// File names are made to exist where a case needs it: "IN" stands for one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineStops,
    testing::Values(
        StopCase{"Nothing", {}, Outcome::Run}, StopCase{"QuestionMark", {"/?"}, Outcome::Help},
        StopCase{"LetterH", {"-H"}, Outcome::Help},
        StopCase{"HelpInAnyCase", {"/HeLp"}, Outcome::Help},
        StopCase{"HelpWithMore", {"/helpme"}, Outcome::Invalid},
        StopCase{"UnknownOption", {"/xy5"}, Outcome::Invalid},
        StopCase{"TooShort", {"/if"}, Outcome::Invalid},
        StopCase{"OutputFrequencyWithoutValue", {"/of"}, Outcome::Invalid},
        StopCase{"DashAlone", {"-"}, Outcome::Invalid},
        StopCase{"DecimalWithHexDigit", {"/IF2205A"}, Outcome::Invalid},
        StopCase{"DecimalWithSign", {"/IC-1"}, Outcome::Invalid},
        StopCase{"HexWithOtherLetter", {"/OI1G"}, Outcome::Invalid},
        StopCase{"UnknownOutputType", {"/OTWAV"}, Outcome::Invalid},
        StopCase{"OutputTypeWithMore", {"/OTWAVUX"}, Outcome::Invalid},
        StopCase{"OutputTypeNotWritten", {"/OTZMSC"}, Outcome::Invalid},
        StopCase{"MissingInput", {"/nonexistent/in.wav"}, Outcome::InputNotFound},
        StopCase{"RootFileNameIsAnOption", {"/in.wav"}, Outcome::Invalid},
        StopCase{"HelpBeforeAnInvalidWord", {"/?", "/xy5"}, Outcome::Help},
        StopCase{"InvalidBeforeHelp", {"/xy5", "/?"}, Outcome::Invalid},
        StopCase{"MissingInputBeforeHelp", {"/nonexistent/in.wav", "/?"}, Outcome::InputNotFound}),
    [](const auto& info) { return info.param.name; });

TEST(CommandLineFiles, FirstIsTheInputSecondTheOutputThirdIsRefused) {
  ScratchDir dir;
  // Four characters are enough: at this stage the input must exist, but its content is not judged.
  write_text(dir.file("in.wav"), "RIFF");
  const std::string input = dir.file("in.wav");
  // The paths are kept as written, folder included; the titles hold the last part only.
  const CommandLine two = parse_arguments({input, "out/music.wuk"});
  EXPECT_EQ(two.outcome, Outcome::Run);
  EXPECT_EQ(two.input_path, input);
  EXPECT_EQ(two.input_title, "in.wav");
  EXPECT_EQ(two.output_path, "out/music.wuk");
  EXPECT_EQ(two.output_title, "music.wuk");
  EXPECT_EQ(parse_arguments({input, "a.wav", "b.wav"}).outcome, Outcome::Invalid);
  // The output need not exist; an empty word is a file name too.
  EXPECT_EQ(parse_arguments({input, ""}).output_path, "");
  // As the first word, the empty name is the input, and no such file is found.
  EXPECT_EQ(parse_arguments({""}).outcome, Outcome::InputNotFound);
  // A file in the root folder is named with a second slash.
  EXPECT_EQ(parse_arguments({"//" + input.substr(1)}).outcome, Outcome::Run);
}

// Options and file names may be mixed in any order, and either a dash or a slash may start an
// option. Values stay text: "/iIaBc0" is kept as "abc0", and turning it into a number is left to
// later steps.
TEST(CommandLineOptions, ValuesAreKeptInLowerCaseTheLastOneCounting) {
  ScratchDir dir;
  write_text(dir.file("in.raw"), "");
  const CommandLine line =
      parse_arguments({"/IF22050", "-ic1", "/iIaBc0", "/IH2C", dir.file("in.raw"), "/OTrawC",
                       "/of11025", "/OC2", "-OI200", "/if44100", "out.raw"});
  ASSERT_EQ(line.outcome, Outcome::Run);
  // /IF22050 came first and /if44100 later; both fill the same slot, so 44100 remains.
  EXPECT_EQ(line.value(V::InputFrequency), "44100");
  EXPECT_EQ(line.value(V::InputChannels), "1");
  EXPECT_EQ(line.value(V::InputInterleave), "abc0");
  EXPECT_EQ(line.value(V::InputHeaderSkip), "2c");
  EXPECT_EQ(line.value(V::OutputFrequency), "11025");
  EXPECT_EQ(line.value(V::OutputChannels), "2");
  EXPECT_EQ(line.value(V::OutputInterleave), "200");
  // The output type is kept as a format of its own, apart from the values read by value().
  EXPECT_EQ(line.output_type, FormatKind::RawAdpcm);
  EXPECT_EQ(line.output_path, "out.raw");
}

// A type word without any file is still a valid command line, so each one ends in Run.
TEST(CommandLineOptions, EveryOutputTypeNamesItsFormat) {
  const std::pair<const char*, FormatKind> types[] = {
      {"/OTWAVU", FormatKind::WavPcm},   {"/OTWUKU", FormatKind::WukPcm},
      {"/OTWUKC", FormatKind::WukAdpcm}, {"/OTLOMC", FormatKind::LomAdpcm},
      {"/OTRAWU", FormatKind::RawPcm},   {"/OTRAWC", FormatKind::RawAdpcm},
  };
  // The word is added to each message because a failing loop would not otherwise show which type
  // was wrong.
  for (const auto& [word, format] : types) {
    const CommandLine line = parse_arguments({word});
    EXPECT_EQ(line.outcome, Outcome::Run) << word;
    EXPECT_EQ(line.output_type, format) << word;
  }
}

// Unset differs from empty: an output given as "" is a value, whereas here the paths, the type and
// each value slot hold nothing at all.
TEST(CommandLineOptions, NothingGivenLeavesEverythingUnset) {
  const CommandLine line = parse_arguments({});
  EXPECT_FALSE(line.input_path);
  EXPECT_FALSE(line.output_path);
  EXPECT_FALSE(line.output_type);
  for (const auto& value : line.values)
    EXPECT_FALSE(value);
}

} // namespace
