// kelmux's command line: the command word, the argument scan and the number
// after an option's colon. What the scan keeps stays within its limits and
// in order; a number of plain digits reads as the C library reads it; an
// output path made from the input ends with the command's extension.
#include <charconv>
#include <cstdlib>

#include "console/command_line.h"
#include "fuzz/fuzz_words.h"

namespace {

// The option's number when its text after the colon is plain decimal digits
// that fit 32 bits, read by the standard library.
void check_option_number(const std::string& option) {
  std::uint32_t value = 0;
  const bool read = read_option_number(option, &value);
  const std::size_t colon = option.find(':');
  if (colon == std::string::npos) {
    if (read)
      std::abort();
    return;
  }
  const std::string digits = option.substr(colon + 1);
  std::uint32_t expected = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
  if (error == std::errc() && end == digits.data() + digits.size() && (!read || value != expected))
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = fuzz_words(data, size);
  ConsoleSettings settings;
  if (!find_command_word(words.front(), &settings.command))
    return 0;
  const std::vector<std::string> args(words.begin() + 1, words.end());
  if (!scan_arguments(args, &settings))
    return 0;
  if (settings.options.size() > kMaxOptions || settings.targets.size() > kMaxTargets)
    std::abort();
  std::size_t next_target = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-d") {
      ++i;
      continue;
    }
    if ((args[i].empty() || args[i][0] != '-') && args[i] != settings.targets.at(next_target++))
      std::abort();
  }
  for (const std::string& option : settings.options)
    check_option_number(option);
  if (settings.targets.size() == 1) {
    std::string path;
    if (command_output_path(settings, ".ads", path) >= 0 && !path.ends_with(".ads"))
      std::abort();
  }
  return 0;
}
