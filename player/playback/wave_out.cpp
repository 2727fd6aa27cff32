/*
 * Chooses the wave output device from the environment, and ends the process differently once the
 * sound card was used.
 */
#include "player/playback/wave_out.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "player/playback/sink_wave_out.h"
#include "player/playback/test_wave_out.h"

// The leak check of sanitizer builds, absent from other builds.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

std::unique_ptr<WaveOut> wave_out_create() {
  const char* audio = std::getenv("WAVORY_AUDIO");
  if (audio != nullptr && std::string_view(audio) == "test")
    return test_wave_out_create();
  return sink_wave_out_create();
}

void wave_out_exit(int status) {
  if (!sink_wave_out_used())
    std::exit(status);
  // _Exit skips the stdio flush and the exit handlers, so both steps are done by hand first.
  std::fflush(nullptr);
  if (__lsan_do_leak_check != nullptr)
    __lsan_do_leak_check();
  std::_Exit(status);
}
