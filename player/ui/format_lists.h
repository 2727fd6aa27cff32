// The formats as Wavory's window and command line name them: the item text
// of each format in the input and output lists, which formats can be
// written, and the output types of the /OT option.
#pragma once

#include "player/formats/file_params.h"

#include <optional>
#include <string_view>

struct FormatName {
  FormatKind format;
  const char* item_text;   // as the format lists show it
  const char* output_type; // the /OT value; null when the format is not written
};

// Every format, in FormatKind order.
extern const FormatName kFormatNames[kFormatKindCount];

const FormatName& format_name(FormatKind format);
bool format_is_written(FormatKind format);
// The format of an /OT value in lower case ("wavu", "wukc", ...).
std::optional<FormatKind> output_type_format(std::string_view type);

// The output format the window derives from an input format: ZMS streams
// and archive entries become WUK files, AIFF files WAV files, every other
// format stays.
FormatKind derived_output_format(FormatKind input);

// An interleave an ADPCM format can take: rounded down to whole 16-byte
// blocks, at least one block.
std::uint32_t whole_adpcm_blocks(std::uint32_t interleave);
