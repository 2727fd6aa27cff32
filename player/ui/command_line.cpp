/*
 * Sorts the words of a command line into a CommandLine in one pass. For each word is_option_word
 * decides whether read_option matches its two letters and checks its value, or read_file_name
 * takes it as a path. Both write straight into the shared CommandLine and return an outcome;
 * anything but Run ends the pass, so fields set by earlier words stay filled in.
 */
#include "player/ui/command_line.h"

#include "player/ui/format_lists.h"

#include <sys/stat.h>

namespace {

enum class Digits { Decimal, Hexadecimal };

struct OptionName {
  std::string_view letters;
  ValueOption option;
  Digits digits;
};

// The letters are in lower case because read_option is given lowered words; the enum value, not
// the row, picks the slot in values.
constexpr OptionName kValueOptions[] = {
    {"if", ValueOption::InputFrequency, Digits::Decimal},
    {"ic", ValueOption::InputChannels, Digits::Decimal},
    {"ii", ValueOption::InputInterleave, Digits::Hexadecimal},
    {"ih", ValueOption::InputHeaderSkip, Digits::Hexadecimal},
    {"is", ValueOption::InputStream, Digits::Decimal},
    {"of", ValueOption::OutputFrequency, Digits::Decimal},
    {"oc", ValueOption::OutputChannels, Digits::Decimal},
    {"oi", ValueOption::OutputInterleave, Digits::Hexadecimal},
};

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Hexadecimal accepts only a to f in lower case, so the value must have been through lower_case.
// Length is not limited here.
bool all_digits(std::string_view value, Digits digits) {
  if (value.empty())
    return false;
  for (char c : value) {
    const bool decimal = c >= '0' && c <= '9';
    if (!decimal && !(digits == Digits::Hexadecimal && c >= 'a' && c <= 'f'))
      return false;
  }
  return true;
}

bool file_exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// One option word without its leading character, in lower case.
CommandLine::Outcome read_option(const std::string& option, CommandLine& line) {
  if (option == "?" || option == "h" || option == "help")
    return CommandLine::Outcome::Help;
  if (option.size() < 3)
    return CommandLine::Outcome::Invalid;
  const std::string_view letters = std::string_view(option).substr(0, 2);
  // "-if22050" arrives as "if22050" and splits into "if" and "22050"; the size check above keeps
  // the value from being empty.
  const std::string_view value = std::string_view(option).substr(2);
  if (letters == "ot") {
    line.output_type = output_type_format(value);
    return line.output_type ? CommandLine::Outcome::Run : CommandLine::Outcome::Invalid;
  }
  for (const OptionName& name : kValueOptions)
    if (letters == name.letters) {
      if (!all_digits(value, name.digits))
        return CommandLine::Outcome::Invalid;
      line.values[static_cast<std::size_t>(name.option)] = std::string(value);
      return CommandLine::Outcome::Run;
    }
  return CommandLine::Outcome::Invalid;
}

CommandLine::Outcome read_file_name(const std::string& word, CommandLine& line) {
  if (!line.input_path) {
    // Only the input has to exist; the output path is stored unchecked, and a third file name is
    // Invalid.
    if (!file_exists(word))
      return CommandLine::Outcome::InputNotFound;
    line.input_path = word;
    line.input_title = path_title(word);
    return CommandLine::Outcome::Run;
  }
  if (!line.output_path) {
    line.output_path = word;
    line.output_title = path_title(word);
    return CommandLine::Outcome::Run;
  }
  return CommandLine::Outcome::Invalid;
}

} // namespace

bool is_option_word(std::string_view word) {
  if (word.empty())
    return false;
  if (word.front() == '-')
    return true;
  // "/OTWAVU" is an option and "/home/a.wav" a file, but a file right under the root, such as
  // "/a.wav", also counts as an option.
  return word.front() == '/' && word.find('/', 1) == std::string_view::npos;
}

std::string path_title(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

CommandLine parse_arguments(const std::vector<std::string>& words) {
  CommandLine line;
  for (const std::string& word : words) {
    // Compared before lower-casing, so "-h" gives HelpText, while "-H" and "/h" reach read_option
    // and give Help.
    if (word == "-h" || word == "--help") {
      line.outcome = CommandLine::Outcome::HelpText;
      break;
    }
    line.outcome = is_option_word(word) ? read_option(lower_case(word.substr(1)), line)
                                        : read_file_name(word, line);
    if (line.outcome != CommandLine::Outcome::Run)
      break;
  }
  return line;
}
