/*
 * Each check stops at the first rule that is broken: refuse() shows the message and supplies the
 * false that the check returns. A set that passes shows nothing. The checks change no parameter,
 * so they can be run again after an edit.
 */
#include "player/ui/param_validators.h"

#include "player/formats/player_hooks.h"
#include "player/formats/stream_layout.h"

#include <string>

namespace {

bool refuse(const std::string& text) {
  show_error_box(text.c_str());
  return false;
}

// The formats whose interleave units are ADPCM blocks the user can set.
bool interleave_is_adpcm_blocks(FormatKind format) {
  return format == FormatKind::ZmsAdpcm || format == FormatKind::WukAdpcm ||
         format == FormatKind::LomAdpcm || format == FormatKind::RawAdpcm;
}

std::string upper_hex(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Digits come out lowest first, so each goes in front of the text: 256 gives "100". The test at
  // the end lets 0 give "0" rather than an empty text.
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

} // namespace

bool validate_lom_mono(const FileParams& params) {
  if (params.format == FormatKind::LomAdpcm && params.channels != 1)
    return refuse("The LOM format is limited to Mono only.");
  return true;
}

bool validate_interleave(const FileParams& params) {
  if (interleave_is_adpcm_blocks(params.format)) {
    if (params.interleave % 16 != 0)
      return refuse("Interleave for ADPCM compression must be a multiple of 0x10.");
    // Zero is a multiple of 16 and passes the test above, so it is refused here.
    if (params.interleave < 16)
      return refuse("Interleave for ADPCM compression must be at least 0x10.");
  }
  // 16 bits give 2 bytes, so 0x101 is refused. Below 8 bits the size is 0 and the modulo must be
  // skipped.
  const unsigned sample_bytes = params.bits / 8u;
  if (sample_bytes != 0 && params.interleave % sample_bytes != 0)
    return refuse("Interleave must be a multiple of " + upper_hex(sample_bytes) + " bytes.");
  if (params.channels == 2 && params.interleave > kMaxInterleave)
    return refuse("Interleave 0x" + upper_hex(params.interleave) +
                  " is too large: it can be at most 0x" + upper_hex(kMaxInterleave) + " bytes.");
  return true;
}

bool validate_header_skip(const FileParams& params) {
  // A size of 0 skips the check; otherwise the highest offset allowed is file_size - 1.
  if (params.file_size > 0 && params.header_skip >= params.file_size)
    return refuse("Offset 0x" + upper_hex(static_cast<unsigned>(params.header_skip)) +
                  " lies past the end of the file: it must be below its size, 0x" +
                  upper_hex(static_cast<unsigned>(params.file_size)) + " bytes.");
  return true;
}
