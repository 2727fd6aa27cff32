#include "player/ui/format_lists.h"

#include <algorithm>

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
  for (const FormatName& name : kFormatNames)
    if (name.output_type != nullptr && type == name.output_type)
      return name.format;
  return std::nullopt;
}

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

std::uint32_t whole_adpcm_blocks(std::uint32_t interleave) {
  return std::max<std::uint32_t>(interleave & ~std::uint32_t{15}, 16);
}
