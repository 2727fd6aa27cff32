// A wave output device for tests: it plays nothing, keeps a copy of every
// buffer it is given, and hands queued buffers back one at a time on a timer,
// in order. What it saw is kept in one program-wide tape.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/playback/wave_out.h"

struct TestWaveTape {
  // Set by the test.
  std::string open_error;    // when not empty, open fails with this text
  int done_interval_ms = 10; // between two buffers handed back
  int fail_at_write = 0;     // when > 0, that write (from 1) finds the device
                             // failed, as when its sound server went away

  // Seen by the device.
  int opens = 0;
  int resets = 0;
  int pauses = 0;
  int closes = 0;
  WaveFormat format;                        // of the last open
  std::vector<std::uint32_t> write_lengths; // every write to an open device, in order
  std::vector<std::uint8_t> bytes;          // everything written, end to end
  int returns = 0;                          // buffers handed back to the done handler
};

// The tape; a fresh TestWaveTape{} clears it.
TestWaveTape& test_wave_tape();

std::unique_ptr<WaveOut> test_wave_out_create();
