// Percent steps for the progress window: a value is shown only once it is
// greater than the last one shown.
#pragma once

#include <algorithm>
#include <cstdint>

#include "player/formats/player_hooks.h"

class ProgressSteps {
public:
  // Shows trunc(done / total x 100), at most 100; a total of 0 counts as 1.
  void update(std::uint64_t done, std::uint64_t total) {
    const double whole = static_cast<double>(std::max<std::uint64_t>(total, 1));
    const int percent = static_cast<int>(std::min(static_cast<double>(done) / whole * 100, 100.0));
    if (percent > last_) {
      last_ = percent;
      progress_set(percent);
    }
  }

private:
  int last_ = 0;
};
