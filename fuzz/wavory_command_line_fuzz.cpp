// Wavory's command line: words of any bytes, options in any case. A run
// that goes on has read only option words of the known names with values of
// their digits, at most an input that exists and an output, in that order.
#include <cstdlib>

#include "fuzz/fuzz_words.h"
#include "player/ui/command_line.h"

namespace {

bool lower_digits(const std::string& value) {
  for (char c : value)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  return !value.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = fuzz_words(data, size);
  const CommandLine line = parse_arguments(words);
  std::size_t files = 0;
  for (const std::string& word : words)
    files += is_option_word(word) ? 0 : 1;
  if (line.outcome != CommandLine::Outcome::Run)
    return 0;
  if (files > 2 || line.input_path.has_value() != (files >= 1) ||
      line.output_path.has_value() != (files == 2))
    std::abort();
  if (line.input_path && line.input_title != path_title(*line.input_path))
    std::abort();
  for (const auto& value : line.values)
    if (value && !lower_digits(*value))
      std::abort();
  return 0;
}
