// Measures of decoded sound against the sound that went in.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Signal-to-noise ratio of got against ref over ref's length, in dB; samples
// missing from got count as silence.
inline double snr_db(const std::vector<std::int16_t>& ref, const std::vector<std::int16_t>& got) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const double r = ref[i];
    const double g = i < got.size() ? got[i] : 0.0;
    signal += r * r;
    noise += (r - g) * (r - g);
  }
  return 10.0 * std::log10(signal / std::max(noise, 1.0));
}
