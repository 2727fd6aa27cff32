/*
 * Maps formats to their list texts, output types and file extensions, and computes stream lengths
 * and interleaves. One constant table holds the texts and output types, and format_name leads from
 * a format to its row. An output format can come from an output type, a file name or the input
 * format; these three lookups don't call each other, so their order of precedence is the caller's
 * choice. stream_summary builds its text from stream_frames and time_text.
 */
#include "player/ui/format_lists.h"

#include "player/codec/adpcm.h"

#include <algorithm>
#include <cstdio>
#include <string>

// format_name uses the enum value as the index, so the rows must stand in FormatKind order; a
// swapped row would give a format another one's text and output type.
const FormatName kFormatNames[kFormatKindCount] = {
    {FormatKind::WavPcm, "WAV - Microsoft RIFF - Uncompressed PCM", "wavu"},
    {FormatKind::ZmsPcm, "ZMS - Qel Movie Audio Stream - Uncompressed PCM", nullptr},
    {FormatKind::ZmsAdpcm, "ZMS - Qel Movie Audio Stream - Compressed ADPCM", nullptr},
    {FormatKind::WukPcm, "WUK - Okaro Qel Sound - Uncompressed PCM", "wuku"},
    {FormatKind::WukAdpcm, "WUK - Okaro Qel Sound - Compressed ADPCM", "wukc"},
    {FormatKind::VasAdpcm, "VAS - WUK Archive - Compressed ADPCM", nullptr},
    {FormatKind::StzAdpcm, "STZ - WUK Archive - Compressed ADPCM", nullptr},
    {FormatKind::LomAdpcm, "LOM - Okaro Marl Sound - Compressed ADPCM", "lomc"},
    {FormatKind::RawPcm, "RAW - Raw Sound Data - Uncompressed PCM", "rawu"},
    {FormatKind::RawAdpcm, "RAW - Raw Sound Data - Compressed ADPCM", "rawc"},
    {FormatKind::AiffPcm, "AIFF - Apple Audio Interchange - Uncompressed PCM", nullptr},
};

const FormatName& format_name(FormatKind format) { return kFormatNames[static_cast<int>(format)]; }

bool format_is_written(FormatKind format) { return format_name(format).output_type != nullptr; }

std::optional<FormatKind> output_type_format(std::string_view type) {
  // Rows without an output type are passed over first, because a string_view must not be compared
  // with a null pointer. The match is exact, so capitals find nothing.
  for (const FormatName& name : kFormatNames)
    if (name.output_type != nullptr && type == name.output_type)
      return name.format;
  return std::nullopt;
}

// Each result has an output type in the table, and the coding stays PCM or ADPCM. A new format
// that can't be written needs its own case here, since the default returns the input as it is.
FormatKind derived_output_format(FormatKind input) {
  switch (input) {
  case FormatKind::ZmsPcm:
    return FormatKind::WukPcm;
  case FormatKind::AiffPcm:
    return FormatKind::WavPcm;
  case FormatKind::ZmsAdpcm:
  case FormatKind::VasAdpcm:
  case FormatKind::StzAdpcm:
    return FormatKind::WukAdpcm;
  default:
    return input;
  }
}

namespace {

// Takes what follows the last dot and lowers A to Z only, independent of the locale: "Song.WAV"
// gives "wav". Without a dot the result is empty, which matches no extension.
std::string lower_extension(std::string_view title) {
  const std::size_t dot = title.rfind('.');
  std::string extension(dot == std::string_view::npos ? std::string_view() : title.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

} // namespace

std::optional<FormatKind> output_format_for_name(std::string_view title, FormatKind input) {
  const std::string extension = lower_extension(title);
  if (extension == "wav")
    return FormatKind::WavPcm;
  if (extension == "lom")
    return FormatKind::LomAdpcm;
  if (extension == "wuk" || extension == "ads")
    return format_is_adpcm(input) ? FormatKind::WukAdpcm : FormatKind::WukPcm;
  return std::nullopt;
}

const char* output_extension(FormatKind format) {
  switch (format) {
  case FormatKind::WavPcm:
    return "wav";
  case FormatKind::WukPcm:
  case FormatKind::WukAdpcm:
    return "wuk";
  case FormatKind::LomAdpcm:
    return "lom";
  default:
    return "raw";
  }
}

bool extension_fits_format(std::string_view extension, FormatKind format) {
  // The dot goes in front because lower_extension returns an empty string for a text without one.
  const std::string lower = lower_extension(std::string(".") + std::string(extension));
  if (format == FormatKind::WukPcm || format == FormatKind::WukAdpcm)
    return lower == "wuk" || lower == "ads";
  if (format == FormatKind::RawPcm || format == FormatKind::RawAdpcm)
    return lower == "raw" || lower == "pcm" || lower == "adpcm" || lower == "xa2";
  return lower == output_extension(format);
}

std::uint64_t stream_frames(const FileParams& params) {
  if (params.channels == 0)
    return 0;
  // The division comes before the multiplication so that an incomplete ADPCM block counts for
  // nothing. PCM samples take two bytes: 10 bytes in stereo are 5 samples, so 2 whole frames.
  const std::uint64_t samples = format_is_adpcm(params.format)
                                    ? params.data_length / kAdpcmBlockBytes * kAdpcmBlockSamples
                                    : params.data_length / 2;
  return samples / params.channels;
}

std::string time_text(std::uint64_t seconds) {
  char text[32];
  // 3725 seconds give "1:02:05" and 59 give "0:59"; minutes are padded only behind hours.
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%llu:%02u:%02u",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  return text;
}

std::string stream_summary(const FileParams& params) {
  // A sample rate of zero shows as 0:00 instead of dividing by zero.
  const std::uint64_t seconds =
      params.sample_rate == 0 ? 0 : stream_frames(params) / params.sample_rate;
  return std::string(format_is_adpcm(params.format) ? "ADPCM " : "PCM ") +
         std::to_string(params.sample_rate) + " Hz " +
         (params.channels == 1 ? "mono " : "stereo ") + time_text(seconds);
}

std::uint32_t whole_adpcm_blocks(std::uint32_t interleave) {
  // Clearing the low four bits rounds down, so 0x1238 becomes 0x1230; a value below 16 becomes 0
  // and is raised to 16.
  return std::max<std::uint32_t>(interleave & ~std::uint32_t{15}, 16);
}
