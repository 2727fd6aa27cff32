// The front-end hooks the engine reports progress through. The engine only
// declares them: every program (console, GUI, tests, fuzzers) links exactly one
// implementation.
//
// Calling order of a long operation: begin_phase once; per unit of work
// show_progress then poll_abort (stop with ERR_ABORTED when it says so);
// end_phase once when the work ends, by success or by error.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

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

// show_progress for counts of any size (file offsets, bytes done): both are
// divided by the smallest power of two that brings total into 32 bits.
inline void show_wide_progress(std::uint64_t current, std::uint64_t total) {
  const int shift = std::max(0, static_cast<int>(std::bit_width(total)) - 32);
  show_progress(static_cast<std::uint32_t>(std::min<std::uint64_t>(current >> shift, UINT32_MAX)),
                static_cast<std::uint32_t>(total >> shift));
}
