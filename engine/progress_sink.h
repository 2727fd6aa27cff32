// The front-end hooks the engine reports progress through. The engine only
// declares them: every program (console, GUI, tests, fuzzers) links exactly one
// implementation.
//
// Calling order of a long operation: begin_phase once; per unit of work
// show_progress then poll_abort (stop with ERR_ABORTED when it says so);
// end_phase once when the work ends, by success or by error.
#pragma once

#include "engine/result.h"

// Starts showing progress for a new phase with this caption.
void begin_phase(const char* caption);
// current and total count the same unit; current reaches total at the end.
void show_progress(std::uint32_t current, std::uint32_t total);
// The phase is over.
void end_phase();
// ERR_ABORTED once after the user asked to stop (and clears the request), else 0.
EngineResult poll_abort();
// Nonzero when verbose messages are wanted.
int is_verbose();
// Shows one verbose message line (given without its line end).
void print_message(const char* text);
