/*
 * Works out a movie place from a start, the time it was set, a limit and a catch-up share. The
 * setters replace all four; seconds only reads them.
 */
#include "gui/preview/preview_clock.h"

#include <algorithm>
#include <limits>

void PreviewClock::start_at(double seconds, double now) {
  start_ = seconds;
  set_at_ = now;
  limit_ = std::numeric_limits<double>::infinity();
  catch_up_ = 0;
}

void PreviewClock::set_to_sound(double sound, double buffer_seconds, double now) {
  start_ = sound;
  set_at_ = now;
  limit_ = buffer_seconds;
  catch_up_ = 0;
}

void PreviewClock::follow_sound(double sound, double buffer_seconds, double now) {
  const double here = seconds(now);
  const double behind = sound - here;
  if (behind > kCatchUpLimit) {
    set_to_sound(sound, buffer_seconds, now);
    return;
  }
  start_ = here;
  set_at_ = now;
  catch_up_ = std::max(0.0, behind);
  // Counted from here, so the clock stops at sound + 2 * buffer_seconds.
  limit_ = sound + 2 * buffer_seconds - here;
}

double PreviewClock::seconds(double now) const {
  // With catch_up_ 0.09, a run of 0.05 s gains 0.045 s more; from 0.1 s on the gain stays 0.09.
  const double run = now - set_at_;
  return start_ + std::min(run + std::min(catch_up_, run * kCatchUpRate), limit_);
}
