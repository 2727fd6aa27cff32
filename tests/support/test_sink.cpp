/*
 * Records the engine's progress, message and error calls in one shared TestSink, whose state
 * carries over between tests until test_sink_reset.
 */
#include "tests/support/test_sink.h"

#include "engine/error_text.h"
#include "engine/progress_sink.h"

TestSink& test_sink() {
  static TestSink sink;
  return sink;
}

void test_sink_reset() {
  test_sink() = TestSink{};
  error_text_clear();
}

void begin_phase(const char* caption) {
  test_sink().captions.emplace_back(caption);
  ++test_sink().begins;
}

void show_progress(std::uint32_t current, std::uint32_t total) {
  TestSink& s = test_sink();
  // Equal counts mean no phase is open; the flag then stays false until a reset.
  if (s.begins <= s.ends)
    s.progress_in_phase = false;
  s.last_current = current;
  s.last_total = total;
}

void end_phase() { ++test_sink().ends; }

EngineResult poll_abort() {
  TestSink& s = test_sink();
  // Equality aborts one poll only: with abort_at_poll 1, the second poll returns 0 again.
  return ++s.polls == s.abort_at_poll ? ERR_ABORTED : 0;
}

int is_verbose() { return test_sink().verbose; }

void print_message(const char* text) { test_sink().messages.emplace_back(text); }

void show_error(const char* text) {
  error_text_append_line(text);
  test_sink().errors += error_text_take();
}
