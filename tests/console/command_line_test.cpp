/*
 * Pins how console arguments become settings, commands and numbers. A scan sorts raw arguments
 * into flags, targets and option texts without their dash, such as "video:2"; the number reader
 * takes texts of that form, and command words are looked up separately by exact match.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/command_line.h"

namespace {

struct NumberCase {
  const char* option;
  bool ok;
  std::uint32_t value;
};

// A minus sign wraps modulo 2^32, so -48000 reads as 4294919296. Reading ends at the first
// character that is not a digit: 44100Hz gives 44100 and zms:1:2 gives 1. Without a digit after
// the colon and sign the read fails.
TEST(OptionNumber, ReadsAnUnsigned32BitNumberAfterTheFirstColon) {
  const NumberCase cases[] = {
      {"sr:48000", true, 48000},
      {"sr:+48000", true, 48000},
      {"sr:-1", true, 0xFFFFFFFFu},
      {"sr:-48000", true, 0u - 48000u},
      {"sr:44100Hz", true, 44100},
      {"sr:4294967295", true, 4294967295u},
      {"sr:99999999999", true, 4294967295u}, // saturates like the C library
      {"zms:1:2", true, 1},
      {"sr: 12", true, 12},
      {"sr:x", false, 0},
      {"sr:", false, 0},
      {"sr:+", false, 0},
      {"sr", false, 0},
  };
  for (const NumberCase& c : cases) {
    std::uint32_t value = 7;
    EXPECT_EQ(read_option_number(c.option, &value), c.ok) << c.option;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.option;
    }
  }
}

TEST(CommandWords, LongAndShortFormsCaseSensitive) {
  const std::pair<const char*, ConsoleCommand> words[] = {
      {"info", ConsoleCommand::info},       {"i", ConsoleCommand::info},
      {"convert", ConsoleCommand::convert}, {"c", ConsoleCommand::convert},
      {"encode", ConsoleCommand::encode},   {"e", ConsoleCommand::encode},
      {"mux", ConsoleCommand::mux},         {"m", ConsoleCommand::mux},
      {"demux", ConsoleCommand::demux},     {"d", ConsoleCommand::demux},
      {"help", ConsoleCommand::help},       {"h", ConsoleCommand::help},
  };
  for (const auto& [word, command] : words) {
    ConsoleCommand found = ConsoleCommand::help;
    ASSERT_TRUE(find_command_word(word, &found)) << word;
    EXPECT_EQ(found, command) << word;
  }
  ConsoleCommand unused;
  // The whole word must match: a dash, a capital or one extra letter makes it unknown.
  for (const char* word : {"D", "Help", "x", "", "-h", "demuxx"})
    EXPECT_FALSE(find_command_word(word, &unused)) << word;
}

TEST(ArgumentScan, SortsFlagsOptionsAndTargets) {
  ConsoleSettings s;
  ASSERT_TRUE(scan_arguments({"-v", "in.zms", "-video:2", "-d", "out dir", "-o", "x.duv"}, &s));
  EXPECT_EQ(s.overwrite, 1);
  EXPECT_EQ(s.verbosity, 1);
  EXPECT_EQ(s.output_directory, "out dir");
  EXPECT_EQ(s.options, std::vector<std::string>{"video:2"});
  EXPECT_EQ(s.targets, (std::vector<std::string>{"in.zms", "x.duv"}));
}

TEST(ArgumentScan, LimitsAreUsageErrors) {
  std::vector<std::string> options(32, "-x");
  ConsoleSettings s;
  EXPECT_TRUE(scan_arguments(options, &s));
  // This 33rd option fails although only two different texts are present, so the limit of 32
  // counts repeats.
  options.push_back("-y");
  ConsoleSettings t;
  EXPECT_FALSE(scan_arguments(options, &t));
  ConsoleSettings u;
  EXPECT_FALSE(scan_arguments({"a", "b", "c"}, &u));
  ConsoleSettings v;
  // -d takes the next argument as its directory, and here none follows.
  EXPECT_FALSE(scan_arguments({"in.zms", "-d"}, &v));
}

} // namespace
