// Wavory's command line as the shell hands it over, word by word. A word
// that starts with "-", or with "/" and holds no other "/" ("/OTWAVU", "/?",
// "-if22050"), is an option; every other word is a file name: the first the
// input, the second the output. Options are read without regard to case:
// "?", "h" and "help" ask for the help window, the words "-h" and "--help"
// for the help text on standard output; the others are two letters and a
// value (/IF /IC /IS /OF /OC decimal, /II /IH /OI hexadecimal, /OT an output
// type). parse_arguments only reads the words (and looks whether the input
// exists); the window applies what they say.
#pragma once

#include "player/formats/file_params.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The options that carry a number, in the order they are applied.
enum class ValueOption {
  InputFrequency,
  InputChannels,
  InputInterleave,
  InputHeaderSkip,
  InputStream,
  OutputFrequency,
  OutputChannels,
  OutputInterleave,
};
inline constexpr std::size_t kValueOptionCount = 8;

struct CommandLine {
  enum class Outcome {
    Run,           // start normally with what was given
    Help,          // show the help window; the program then ends
    HelpText,      // print the help on standard output; the program ends with status 0
    Invalid,       // an option or a word that is not allowed
    InputNotFound, // the input file does not exist
  };
  Outcome outcome = Outcome::Run;
  std::optional<std::string> input_path;
  std::string input_title; // the input's name without its folder
  std::optional<std::string> output_path;
  std::string output_title;
  std::optional<FormatKind> output_type;
  // The digits given for each option, in lower case; the last one counts.
  std::array<std::optional<std::string>, kValueOptionCount> values;

  const std::optional<std::string>& value(ValueOption option) const {
    return values[static_cast<std::size_t>(option)];
  }
};

bool is_option_word(std::string_view word);
// The part of a path after its last "/".
std::string path_title(std::string_view path);

// Reads the words in order and stops at the first that asks for the help,
// is not allowed, or names an input that does not exist.
CommandLine parse_arguments(const std::vector<std::string>& words);
