// What both wave output devices share: the queue of buffers not yet handed
// back, and handing them back as events posted to the window thread.
#pragma once

#include <QObject>

#include <deque>
#include <string>

#include "player/playback/wave_out.h"

class PostedWaveOut : public QObject, public WaveOut {
public:
  bool open(const WaveFormat& format, WaveDoneHandler on_done) final;
  bool write(WaveHeader* header) override;
  void post_done(WaveHeader* header) final;
  bool reset() final;
  bool pause() final;
  bool resume() final;
  bool is_paused() const final { return paused_; }
  void close() final;
  bool is_open() const final { return open_; }
  const std::string& error_text() const final { return error_; }

protected:
  // The device's own part of each operation. device_open reports a failure
  // through set_error; device_queued is told of a new buffer at the back of
  // the queue (also while paused, when it must stay silent); device_reset and device_close silence
  // the device (the buffers are handed back by the caller).
  virtual bool device_open(const WaveFormat& format) = 0;
  virtual void device_queued() = 0;
  virtual void device_reset() = 0;
  virtual void device_close() = 0;
  // Hold and release the sound; the queue stays as it is.
  virtual void device_pause() = 0;
  virtual void device_resume() = 0;

  // Buffers written and not yet handed back, oldest first.
  const std::deque<WaveHeader*>& queue() const { return queue_; }
  void hand_back_front();
  void set_error(std::string text) { error_ = std::move(text); }
  // The device stopped working: record why and hand every buffer back.
  void fail(std::string text);
  // Drops the done notifications still waiting in the event queue; called
  // first by a device's destructor.
  void drop_pending_done();

  void customEvent(QEvent* event) override;

private:
  void hand_back_all();

  WaveDoneHandler on_done_;
  std::deque<WaveHeader*> queue_;
  std::string error_;
  bool open_ = false;
  bool failed_ = false;
  bool paused_ = false;
};
