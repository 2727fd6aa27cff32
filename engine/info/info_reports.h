// The information reports of ADS, DUV, WAV and AIFF files. Each appends its
// lines to the caller's NUL-terminated text, which never grows beyond limit
// characters (the buffer holds limit + 1 bytes). Reports never fail: a zero
// sampling rate, channel count or sample width shows 0 in the figures that
// would divide by it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/audio/ads_file.h"
#include "engine/audio/pcm_input.h"
#include "engine/info/duv_header.h"

// Data type, rate, channels, interleave, body size, duration, bit rate and
// the loop block addresses that are set.
void ads_info_report(const AdsFileInfo& info, char* text, std::size_t limit);
// Size field, width, height and frame count.
void duv_info_report(const DuvFileInfo& info, char* text, std::size_t limit);
// Format, sample width, rate, channels, data size, duration and byte rate of
// a WAV or AIFF file.
void pcm_info_report(const PcmFormatRecord& record, std::uint32_t data_size, char* text,
                     std::size_t limit);
