// A ProgressSink and show_error for engine tests: records every call so tests
// can check the calling order, and can ask for an abort after N polls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestSink {
  std::vector<std::string> captions; // begin_phase captions in order
  std::vector<std::string> messages; // print_message lines
  std::string errors;                // everything show_error presented
  int begins = 0;
  int ends = 0;
  int polls = 0;
  int verbose = 1;
  int abort_at_poll = -1; // poll_abort returns ERR_ABORTED on this poll (1-based)
  std::uint32_t last_current = 0;
  std::uint32_t last_total = 0;
  bool progress_in_phase = true; // false once show_progress came outside a phase
};

// The process-wide sink; reset() before each test that looks at it.
TestSink& test_sink();
void test_sink_reset();
