// The headers of the output formats: what each writes when the file is
// opened and what it completes when the file is closed. A format without a
// header (RAW) has none of these.
#pragma once

#include <cstdint>
#include <vector>

#include "player/formats/audio_session.h"

struct OutputHeader {
  // The header as written at open, sizes still 0.
  std::vector<std::uint8_t> (*build)(const AudioSession& session);
  // Completes the sizes (and whatever follows the body); false on a failed
  // write, with errno set.
  bool (*finish)(AudioSession& session);
};

extern const OutputHeader kWavHeader;
extern const OutputHeader kWukHeader;
extern const OutputHeader kLomHeader;
