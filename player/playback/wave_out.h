// The wave output device that playback streams to: PCM buffers are played in
// the order they are queued, and every queued buffer comes back exactly once
// through the done handler, called from the event loop of the window thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Interleaved PCM: 8-bit unsigned or 16-bit signed little-endian samples.
struct WaveFormat {
  int channels = 0;
  int sampling_rate = 0;
  int bits = 0;
};

// Bytes of one sample frame (all channels).
inline int wave_block_align(const WaveFormat& format) { return format.channels * format.bits / 8; }

// One buffer as the device sees it. The caller owns the header and its bytes
// and leaves both alone from write() until the header comes back.
struct WaveHeader {
  std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
};

// Called once for every buffer that comes back, never from inside a call
// into the device.
using WaveDoneHandler = std::function<void(WaveHeader*)>;

class WaveOut {
public:
  virtual ~WaveOut() = default;

  // Opens the default output for the format; buffers come back to on_done.
  // False (with error_text) when there is no device, the format is refused,
  // or the device is already open.
  virtual bool open(const WaveFormat& format, WaveDoneHandler on_done) = 0;

  // Queues a buffer behind those queued before. A buffer of length 0 is not
  // queued: it comes back at once. When the device fails while open (its
  // sound server went away), the queued buffers come back and every later
  // write returns false with error_text, its buffer coming back at once. On a
  // device that is not open, write returns false and the buffer does not
  // come back.
  virtual bool write(WaveHeader* header) = 0;

  // Hands a buffer that is not queued back through the done handler, as a
  // fresh start hands its empty buffers to the code that fills them.
  virtual void post_done(WaveHeader* header) = 0;

  // Stops the sound at once; every queued buffer comes back. The device
  // stays open for new buffers.
  virtual bool reset() = 0;

  // Holds the sound where it stands and keeps every queued buffer; resume
  // plays on from the same sample. Buffers written while paused wait.
  virtual bool pause() = 0;
  virtual bool resume() = 0;
  virtual bool is_paused() const = 0;

  // Stops the sound and releases the device; queued buffers still come back.
  virtual void close() = 0;

  virtual bool is_open() const = 0;

  // The text of the last failure, empty when there was none.
  virtual const std::string& error_text() const = 0;
};

// The sound card through the system's sound server; with the environment
// variable WAVORY_AUDIO=test, the test device of test_wave_out.h instead.
// Devices live on the window thread and go before the application object.
std::unique_ptr<WaveOut> wave_out_create();

// Ends the program with the status once the application object and every
// device are gone. Once the sound card has been opened, Qt 6.4's PulseAudio
// engine would tear its server connection down in the exit handlers while
// its own thread still reads from it, which now and then aborts the
// program; so then the process ends without them, after flushing the
// standard streams (and the leak check of sanitizer builds).
[[noreturn]] void wave_out_exit(int status);
