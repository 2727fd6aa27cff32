// The clock the Preview's pictures follow, in seconds of the movie: set to
// a place, it runs on at real speed; with sound it follows the place the
// sound device reports each time it hands a buffer back. The device hands
// buffers back on its own timer, up to about a buffer's time after it played
// them, so a reported place is where the sound was a moment ago: a clock
// ahead of it is not set back, one a little behind catches up by running
// faster, and only one far behind jumps, so that pictures come one by one.
// Readings of a steady clock (seconds) are passed in as now.
#pragma once

class PreviewClock {
public:
  // How far behind the sound (seconds) the clock catches up by running
  // faster, and by what share: below one picture a look at the clock, for
  // the window looks every half picture.
  static constexpr double kCatchUpLimit = 0.15;
  static constexpr double kCatchUpRate = 0.9;

  // Runs on from the place without end (pictures without sound).
  void start_at(double seconds, double now);
  // Set to the sound's place; runs on at most one buffer past it.
  void set_to_sound(double sound, double buffer_seconds, double now);
  // At a buffer handed back: follows the sound's place as told above; runs
  // on at most two buffers past it.
  void follow_sound(double sound, double buffer_seconds, double now);
  // Where the clock stands.
  double seconds(double now) const;

private:
  double start_ = 0;    // seconds of the movie when set
  double set_at_ = 0;   // now when set
  double limit_ = 0;    // how far past start_ it runs at most
  double catch_up_ = 0; // seconds it gains by running faster
};
