// A recorder behind the player's hooks; see player_test_hooks.h.
#include "tests/support/player_test_hooks.h"

#include <cerrno>

#include "player/formats/player_hooks.h"

namespace {

// The function-local static is built on first use, so a hook may be called before this file's
// other statics would be ready.
std::vector<RecordedBox>& boxes() {
  static std::vector<RecordedBox> list;
  return list;
}

std::vector<std::string>& progress() {
  static std::vector<std::string> list;
  return list;
}

} // namespace

void show_error_box(const char* text) { boxes().push_back({false, text, 0}); }
void report_system_error(const char* text) { boxes().push_back({true, text, errno}); }
void progress_begin(const char* caption) { progress().push_back(std::string("begin ") + caption); }
void progress_set(int percent) { progress().push_back("set " + std::to_string(percent)); }
void progress_end() { progress().push_back("end"); }

// This is the live list: later hooks append to it and clear_player_hooks() empties it, while
// recorded_box_texts() returns copies that outlast both.
const std::vector<RecordedBox>& recorded_boxes() { return boxes(); }

std::vector<std::string> recorded_box_texts() {
  std::vector<std::string> texts;
  for (const RecordedBox& box : boxes())
    texts.push_back(box.text);
  return texts;
}

const std::vector<std::string>& recorded_progress() { return progress(); }

// Both lists live as long as the process, so without this call a test would see records of earlier
// tests in it.
void clear_player_hooks() {
  boxes().clear();
  progress().clear();
}
