#include "console/console_sink.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "engine/error_text.h"
#include "engine/progress_sink.h"
#include "platform/replace_when_done.h"

namespace {

struct ConsoleProgress {
  int level = 0;
  std::uint32_t drawn = 0; // units of work already shown as asterisks
  bool line_open = false;  // a line of asterisks waits for its end
};

ConsoleProgress& state() {
  static ConsoleProgress s;
  return s;
}

// Set by the signal handler, read and cleared by poll_abort.
volatile std::sig_atomic_t abort_requested = 0;
// Set by the first stop signal; a later one ends the process.
volatile std::sig_atomic_t stop_signalled = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_stop_signal(int number) {
  if (stop_signalled != 0) {
    // No output written so far takes its name.
    replacement_discard_all_pending();
    // The signal stays blocked until this handler returns and is then
    // delivered with its default action, which ends the process.
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  stop_signalled = 1;
  abort_requested = 1;
}

void to_stderr(const char* text) {
  std::fflush(stdout);
  std::fputs(text, stderr);
}

} // namespace

void console_set_verbosity(int level) { state().level = level; }

void begin_phase(const char* caption) {
  ConsoleProgress& s = state();
  s.drawn = 0;
  if (s.level > 0) {
    to_stderr(caption);
    to_stderr("\n");
  }
}

void show_progress(std::uint32_t current, std::uint32_t total) {
  ConsoleProgress& s = state();
  if (s.level == 0)
    return;
  // One asterisk per fiftieth of the total; below 50 units, one per unit.
  std::uint32_t step = total / 50 > 0 ? total / 50 : 1;
  while (current >= s.drawn && current - s.drawn >= step) {
    to_stderr("*");
    s.drawn += step;
    s.line_open = true;
  }
}

void end_phase() {
  ConsoleProgress& s = state();
  s.line_open = false;
  if (s.level > 0)
    to_stderr("\n");
}

void console_catch_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int number : kStopSignals)
    sigaddset(&action.sa_mask, number); // one handler at a time
  for (int number : kStopSignals) {
    // A signal ignored on purpose (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      sigaction(number, &action, nullptr);
  }
  // Writing past a size limit then fails with an error the command reports.
  std::signal(SIGXFSZ, SIG_IGN);
}

EngineResult poll_abort() {
  if (abort_requested == 0)
    return 0;
  abort_requested = 0;
  return ERR_ABORTED;
}

int is_verbose() { return state().level; }

void print_message(const char* text) {
  ConsoleProgress& s = state();
  if (s.level < 1)
    return;
  if (s.line_open) {
    std::fputs("\n", stdout);
    s.line_open = false;
  }
  std::fputs(text, stdout);
  std::fputs("\n", stdout);
}

void show_error(const char* text) {
  error_text_append_line(text);
  ConsoleProgress& s = state();
  if (s.line_open) {
    to_stderr("\n");
    s.line_open = false;
  }
  to_stderr(error_text_take().c_str());
}
