// Wavory's six options between runs, in INI files through QSettings
// (organisation "Tallowind", application "Wavory"): the user's own file under
// $XDG_CONFIG_HOME (default ~/.config) is read and written; the system-wide
// file under $XDG_CONFIG_DIRS (default /etc/xdg) gives the values the user
// has not set. A missing, unreadable or corrupt file, a value of the wrong
// type or outside its option's range gives the default.
#pragma once

#include "player/formats/wavory_settings.h"

#include <QString>

#include <cstdint>

// The options' ranges, shared with the options window.
inline constexpr std::uint32_t kLomVersionMax = 0xFF;
inline constexpr std::uint32_t kScanSizeMaxMiB = 999;
inline constexpr std::uint32_t kRawFrequencyMin = 11025;
inline constexpr std::uint32_t kRawFrequencyMax = 48000;
inline constexpr std::uint32_t kBytesPerMiB = 1048576;

// Records the program path and removes the legacy "1.0" group from the
// user's file, then reads every value with its own default.
void load_settings(WavorySettings& settings);
// Writes the program path ("Default", the store's unnamed value) and the six
// values into the user's file. Failures are silent.
void save_settings(const WavorySettings& settings);

// The folder of the file opened last, kept between runs beside the options
// ("Last open folder"); empty when none is stored. Saved at once.
QString load_open_folder();
void save_open_folder(const QString& folder);
