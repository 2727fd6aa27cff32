// Wavory's settings store reading an INI file of any bytes as the user's
// file: every value comes out within its option's range (a wrong one gives
// the default), and what is saved reads back the same.
#include <QByteArray>

#include <cstdlib>

#include "fuzz/settings_fuzz_folder.h"
#include "player/ui/settings_store.h"

namespace {

bool within_ranges(const WavorySettings& s) {
  const auto in = [](std::uint32_t v, std::uint32_t min, std::uint32_t max) {
    return v >= min && v <= max;
  };
  return in(s.lom_version, 0, kLomVersionMax) &&
         in(s.zms_scan_size, 0, (kScanSizeMaxMiB + 1) * kBytesPerMiB - 1) &&
         in(s.raw_pcm_frequency, kRawFrequencyMin, kRawFrequencyMax) &&
         in(s.raw_adpcm_frequency, kRawFrequencyMin, kRawFrequencyMax) && s.extended_flags <= 1 &&
         s.zms_full_scan <= 1;
}

bool same(const WavorySettings& a, const WavorySettings& b) {
  return a.lom_version == b.lom_version && a.zms_scan_size == b.zms_scan_size &&
         a.raw_pcm_frequency == b.raw_pcm_frequency &&
         a.raw_adpcm_frequency == b.raw_adpcm_frequency && a.extended_flags == b.extended_flags &&
         a.zms_full_scan == b.zms_full_scan;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SettingsFuzzFolder folders;
  const std::string home = folders.next();
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/config"));
  qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(home + "/system"));
  SettingsFuzzFolder::write(home + "/config/Tallowind/Wavory.ini", data, size);
  WavorySettings loaded;
  load_settings(loaded);
  if (!within_ranges(loaded))
    std::abort();
  save_settings(loaded);
  WavorySettings again;
  load_settings(again);
  if (!same(loaded, again))
    std::abort();
  return 0;
}
