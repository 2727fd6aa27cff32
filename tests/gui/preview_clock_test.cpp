// The Preview's clock: set to a place it runs at real speed, to the sound's
// place at most a buffer on; at each buffer handed back it is not set back
// by a late report, catches up a little lag without a jump, jumps only when
// far behind, and runs at most two buffers past the sound's place. Fed the
// reports of a device that hands buffers back late by up to 0.2 s, it moves
// at most one picture between two looks and stays near the sound.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/preview/preview_clock.h"

namespace {

constexpr double kBuffer = 0.4; // seconds of sound a buffer holds

struct ClockCase {
  const char* name;
  double sound; // the place reported by a buffer handed back at now 0.1
  // Where the clock stands then, a little later, and long after.
  double at_report;
  double later; // at now 0.3
  double long_after;
};

// The clock was set to the sound's place 0.4 at now 0, so it stands at 0.5
// when the report comes.
const ClockCase kCases[] = {
    // A late report (the sound was at 0.45 a moment ago): not set back.
    {"late_report", 0.45, 0.5, 0.7, 0.45 + 2 * kBuffer},
    // 0.1 s behind: no jump; 0.2 s later it has caught up the 0.1 s.
    {"little_behind", 0.6, 0.5, 0.8, 0.6 + 2 * kBuffer},
    // Far behind: set to the sound's place.
    {"far_behind", 0.9, 0.9, 1.1, 0.9 + kBuffer},
};

class ClockFollowsTheSound : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockFollowsTheSound, AsItsPlaceIsReported) {
  const ClockCase& c = GetParam();
  PreviewClock clock;
  clock.set_to_sound(0.4, kBuffer, 0.0);
  EXPECT_DOUBLE_EQ(clock.seconds(0.1), 0.5);
  clock.follow_sound(c.sound, kBuffer, 0.1);
  EXPECT_NEAR(clock.seconds(0.1), c.at_report, 1e-9);
  EXPECT_NEAR(clock.seconds(0.3), c.later, 1e-9);
  EXPECT_NEAR(clock.seconds(10.0), c.long_after, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(Cases, ClockFollowsTheSound, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewClock, SetToAPlaceRunsAtRealSpeedWithoutEnd) {
  PreviewClock clock;
  clock.start_at(2.0, 5.0);
  EXPECT_DOUBLE_EQ(clock.seconds(5.5), 2.5);
  EXPECT_DOUBLE_EQ(clock.seconds(105.0), 102.0);
  clock.set_to_sound(1.0, kBuffer, 105.0); // at most a buffer on
  EXPECT_DOUBLE_EQ(clock.seconds(105.25), 1.25);
  EXPECT_DOUBLE_EQ(clock.seconds(107.0), 1.0 + kBuffer);
}

// A 25-picture-per-second movie looked at every 20 ms; the device plays in
// real time from now 1.0 and hands each buffer back late by a delay that
// cycles through 0 to 0.2 s, as PulseAudio's null sink does here.
TEST(PreviewClock, LateBuffersMoveThePicturesOneByOne) {
  constexpr double kDelays[] = {0.1, 0.0, 0.1, 0.2, 0.0, 0.05, 0.15, 0.0};
  constexpr double kStart = 1.0;
  PreviewClock clock;
  clock.set_to_sound(0.0, kBuffer, 0.0);
  int buffer = 0;
  int last_picture = 0;
  for (int look = 1; look < 1500; ++look) {
    const double now = look * 0.02;
    const double handed_back = kStart + (buffer + 1) * kBuffer + kDelays[buffer % 8];
    if (now >= handed_back) {
      ++buffer;
      clock.follow_sound(buffer * kBuffer, kBuffer, now);
    }
    const int picture = static_cast<int>(std::floor(clock.seconds(now) * 25 + 1e-9));
    ASSERT_GE(picture, last_picture) << "at " << now;
    ASSERT_LE(picture, last_picture + 1) << "at " << now;
    last_picture = picture;
    if (buffer > 0) { // once the sound has begun, the clock stays near it
      const double sound = std::max(0.0, now - kStart);
      ASSERT_NEAR(clock.seconds(now), sound, 0.2) << "at " << now;
    }
  }
  EXPECT_GE(buffer, 60);
}

} // namespace
