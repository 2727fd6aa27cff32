#include "player/playback/playback.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/formats/audio_session.h"
#include "player/formats/input_reader.h"
#include "player/formats/player_hooks.h"
#include "player/playback/playback_buffer.h"
#include "player/playback/wave_out.h"

namespace {

// The one playback of the program: the device and its five buffers, the
// input they are filled from, and the window that is told when it ends.
struct Playback {
  std::unique_ptr<WaveOut> device; // kept while the window lives, opened per playback
  AudioSession* session = nullptr; // while the device is open
  QPointer<QObject> window;
  QMetaObject::Connection window_gone;
  QMetaObject::Connection quitting;
  std::array<std::vector<std::uint8_t>, PLAYBACK_BUFFER_COUNT> buffers;
  std::array<WaveHeader, PLAYBACK_BUFFER_COUNT> headers{};
  std::array<std::uint32_t, PLAYBACK_BUFFER_COUNT> queued_bytes{}; // in each buffer as queued
  std::uint32_t block_align = 1;
  bool playing = false; // new data is still being queued
  int done_count = 0;   // buffers released since the start
  // The position: the frame the buffers started from, and the bytes of the
  // buffers that came back played since.
  std::uint64_t base_frame = 0;
  std::uint64_t played_bytes = 0;
};

Playback& playback() {
  static Playback state;
  return state;
}

void release_buffers(Playback& p) {
  for (std::vector<std::uint8_t>& buffer : p.buffers)
    buffer = {};
  p.headers = {};
}

// The window is going away, or the program is ending: the sound stops at
// once, everything is released and nobody is told. The device goes too, so
// it is gone before the application object.
void close_at_once() {
  Playback& p = playback();
  if (p.device != nullptr && p.device->is_open()) {
    p.playing = false;
    p.device->close();
    input_close(*p.session);
    release_buffers(p);
    p.session = nullptr;
  }
  p.device.reset();
  QObject::disconnect(p.window_gone);
  p.window = nullptr;
}

// Remembers the window; when it is destroyed, playback ends with it.
void watch_window(Playback& p, QObject* window) {
  if (p.window != window) {
    QObject::disconnect(p.window_gone);
    if (window != nullptr)
      p.window_gone = QObject::connect(window, &QObject::destroyed, &close_at_once);
    p.window = window;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (!p.quitting && app != nullptr)
    p.quitting = QObject::connect(app, &QCoreApplication::aboutToQuit, app, &close_at_once);
}

// Fills the buffer with the next PCM of the input and queues it. A read
// that comes short (the stream ended or broke off) or a device that no
// longer takes buffers ends the queuing: the buffers then drain.
void refill_and_queue(Playback& p, WaveHeader* header) {
  AudioSession& session = *p.session;
  const std::size_t n = input_read(session, header->data, header->length);
  if (n < header->length) {
    // A stream cut inside a sample frame: the device takes whole frames only.
    header->length = std::uint32_t(n - n % p.block_align);
    p.playing = false;
  }
  if (input_at_end(session) || input_failed(session))
    p.playing = false;
  p.queued_bytes[std::size_t(header - p.headers.data())] = header->length;
  if (!p.device->write(header))
    p.playing = false; // the device failed; the buffer still comes back
}

void tell_progress(Playback& p) {
  if (p.window != nullptr) {
    PlaybackProgressEvent progress;
    QCoreApplication::sendEvent(p.window, &progress);
  }
}

// A buffer came back after the queuing ended; the fifth closes everything
// and tells the window.
void release(Playback& p) {
  p.done_count += 1;
  if (p.done_count < PLAYBACK_BUFFER_COUNT)
    return;
  p.device->close();
  input_close(*p.session);
  release_buffers(p);
  p.session = nullptr;
  if (p.window != nullptr) {
    PlaybackFinishedEvent finished;
    QCoreApplication::sendEvent(p.window, &finished);
  }
}

// Every buffer the device hands back comes here, on the window thread.
void on_buffer_done(WaveHeader* header) {
  Playback& p = playback();
  std::uint32_t& played = p.queued_bytes[std::size_t(header - p.headers.data())];
  p.played_bytes += played;
  const bool moved = played > 0;
  played = 0;
  if (moved)
    tell_progress(p);
  if (p.playing)
    refill_and_queue(p, header);
  else
    release(p);
}

} // namespace

QEvent::Type PlaybackProgressEvent::registered_type() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type PlaybackFinishedEvent::registered_type() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(0x13FE));
  return type;
}

bool playback_start(AudioSession& session, QObject* window) {
  if (playback_is_open())
    return false;
  Playback& p = playback();
  const FileParams& input = session.input;
  const WaveFormat format{input.channels, int(input.sample_rate), input.bits};
  const auto size = std::uint32_t(playback_buffer_size(format));
  watch_window(p, window);
  p.done_count = 0;
  p.queued_bytes = {};
  p.base_frame = 0;
  p.played_bytes = 0;
  p.block_align = std::uint32_t(std::max(1, wave_block_align(format)));
  for (int i = 0; i < PLAYBACK_BUFFER_COUNT; ++i) {
    p.buffers[i].assign(size, 0);
    p.headers[i] = WaveHeader{p.buffers[i].data(), size};
  }
  if (p.device == nullptr)
    p.device = wave_out_create();
  if (!p.device->open(format, on_buffer_done)) {
    show_error_box(p.device->error_text().c_str());
    release_buffers(p);
    return false;
  }
  if (!input_open(session)) {
    p.device->close();
    release_buffers(p);
    return false;
  }
  p.session = &session;
  p.playing = true;
  for (WaveHeader& header : p.headers)
    p.device->post_done(&header);
  return true;
}

void playback_stop() {
  if (!playback_is_open())
    return;
  // Also while the last buffers drain: up to 2.5 s of stereo are queued
  // behind the sound playing, and Stop silences them too.
  Playback& p = playback();
  p.playing = false;
  if (!p.device->reset())
    show_error_box(p.device->error_text().c_str());
}

bool playback_is_open() {
  const Playback& p = playback();
  return p.device != nullptr && p.device->is_open();
}

namespace {

// Pause or resume on the open device; a refusal shows the device's text.
bool hold_or_release(bool (WaveOut::*operation)()) {
  Playback& p = playback();
  if (!playback_is_open())
    return false;
  if (!(p.device.get()->*operation)()) {
    show_error_box(p.device->error_text().c_str());
    return false;
  }
  return true;
}

} // namespace

bool playback_pause() { return hold_or_release(&WaveOut::pause); }

bool playback_resume() { return hold_or_release(&WaveOut::resume); }

bool playback_is_paused() { return playback_is_open() && playback().device->is_paused(); }

std::uint64_t playback_position() {
  const Playback& p = playback();
  return p.base_frame + p.played_bytes / p.block_align;
}

bool playback_seek(std::uint64_t frame) {
  Playback& p = playback();
  if (!playback_is_open() || !p.playing)
    return false;
  // Every buffer is on its way back (queued, or handed back and waiting):
  // none of them counts as played any more, and each is refilled from the
  // new place when it comes.
  p.queued_bytes = {};
  if (!p.device->reset()) {
    show_error_box(p.device->error_text().c_str());
    return false;
  }
  std::uint64_t landed = 0;
  if (!input_seek(*p.session, frame, landed)) {
    p.playing = false; // drains like a failed read
    return false;
  }
  p.base_frame = landed;
  p.played_bytes = 0;
  return true;
}
