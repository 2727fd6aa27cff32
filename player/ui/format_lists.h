// The formats as Wavory's window and command line name them: the item text
// of each format in the input and output lists, which formats can be
// written, and the output types of the /OT option.
#pragma once

#include "player/formats/file_params.h"

#include <cstdint>
#include <optional>
#include <string>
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

// The output format a file name asks for when no /OT is given: .wav WAV,
// .lom LOM, .wuk and .ads WUK in the input's coding (ADPCM or PCM); none for
// other names, which keep the format derived from the input.
std::optional<FormatKind> output_format_for_name(std::string_view title, FormatKind input);

// The usual extension of an output format's files ("wav", "wuk", "lom",
// "raw"), and whether an extension (without its dot, any case) belongs to it.
const char* output_extension(FormatKind format);
bool extension_fits_format(std::string_view extension, FormatKind format);

// Sample frames of a stream, from its data length.
std::uint64_t stream_frames(const FileParams& params);
// A time as the window shows it: "1:23", or "1:02:03" from an hour on.
std::string time_text(std::uint64_t seconds);
// What the stream list tells of a stream: "ADPCM 48000 Hz stereo 1:23".
std::string stream_summary(const FileParams& params);

// An interleave an ADPCM format can take: rounded down to whole 16-byte
// blocks, at least one block.
std::uint32_t whole_adpcm_blocks(std::uint32_t interleave);
