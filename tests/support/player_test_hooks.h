// The player's hooks for tests: every error box and every progress call is
// recorded, in order, for the test to read and clear.
#pragma once

#include <string>
#include <vector>

struct RecordedBox {
  bool system_error; // report_system_error (else show_error_box)
  std::string text;  // the text given, without any reason
  int error_number;  // errno at the call (report_system_error only)
};

// The boxes shown since the last clear.
const std::vector<RecordedBox>& recorded_boxes();
// Their texts only.
std::vector<std::string> recorded_box_texts();
// Progress calls since the last clear: "begin <caption>", "set <percent>", "end".
const std::vector<std::string>& recorded_progress();
void clear_player_hooks();
