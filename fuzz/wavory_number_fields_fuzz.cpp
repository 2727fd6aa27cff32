// Wavory's number fields: any text typed into a decimal or hexadecimal
// field of 16 or 32 bits, then the checks the parameter fields run on the
// layout it gives. Text of digits and spaces reads as the standard library
// reads the digits, with the value past the field's size flagged; any other
// character refuses. An accepted layout keeps the interleave rules.
#include <charconv>
#include <cstdlib>
#include <string>

#include "player/formats/file_params.h"
#include "player/ui/number_text.h"
#include "player/ui/param_validators.h"

namespace {

void check_number(std::u16string_view text, int base, bool word) {
  const auto number = parse_typed_number(text, base, word);
  const std::u16string_view allowed = base == 16 ? u" 0123456789abcdefABCDEF" : u" 0123456789";
  if (text.find_first_not_of(allowed) != std::u16string_view::npos) {
    if (number)
      std::abort();
    return;
  }
  if (!number)
    std::abort();
  std::string digits;
  for (char16_t c : text)
    if (c != u' ')
      digits.push_back(static_cast<char>(c));
  std::uint64_t expected = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), expected, base);
  if (result.ec == std::errc::result_out_of_range) {
    if (!number->too_large)
      std::abort();
    return;
  }
  const std::uint64_t limit = word ? 0xFFFF : 0xFFFFFFFF;
  if (number->too_large != (expected > limit) ||
      number->low != static_cast<std::uint32_t>(expected))
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6)
    return 0;
  const int base = (data[0] & 1) != 0 ? 16 : 10;
  const bool word = (data[0] & 2) != 0;
  std::u16string text;
  for (std::size_t i = 6; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  check_number(text, base, word);

  FileParams params;
  params.format = static_cast<FormatKind>(data[1] % kFormatKindCount);
  params.channels = static_cast<std::uint16_t>(1 + (data[1] >> 7));
  params.bits = static_cast<std::uint16_t>(data[2] & 0x3F);
  params.interleave = static_cast<std::uint32_t>(data[3] | (data[4] << 8) | (data[5] << 16));
  const bool accepted = validate_lom_mono(params) && validate_interleave(params);
  const bool adpcm_blocks =
      params.format == FormatKind::ZmsAdpcm || params.format == FormatKind::WukAdpcm ||
      params.format == FormatKind::LomAdpcm || params.format == FormatKind::RawAdpcm;
  const unsigned sample_bytes = params.bits / 8u;
  if (accepted && ((params.format == FormatKind::LomAdpcm && params.channels != 1) ||
                   (adpcm_blocks && (params.interleave < 16 || params.interleave % 16 != 0)) ||
                   (sample_bytes != 0 && params.interleave % sample_bytes != 0)))
    std::abort();
  return 0;
}
