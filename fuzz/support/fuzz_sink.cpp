// The fuzzers' front end: progress goes nowhere, nothing is verbose, errors
// are dropped.
#include "engine/error_text.h"
#include "engine/progress_sink.h"

void begin_phase(const char*) {}
void show_progress(std::uint32_t, std::uint32_t) {}
void end_phase() {}
EngineResult poll_abort() { return 0; }
int is_verbose() { return 0; }
void print_message(const char*) {}
void show_error(const char*) { error_text_clear(); }
