/*
 * Keeps written buffers in a queue and returns each as an event posted to this object, so the done
 * handler runs later from the event loop, not inside write, reset or close. The derived device
 * makes the sound and hands back the front buffer when it is finished. Write, reset, pause and
 * resume refuse until open has succeeded.
 */
#include "player/playback/posted_wave_out.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const char kNotOpen[] = "The audio output device is not open.";
const char kAlreadyOpen[] = "The audio output device is already open.";

QEvent::Type done_event_type() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// The device handing one buffer back.
class WaveDoneEvent : public QEvent {
public:
  explicit WaveDoneEvent(WaveHeader* header) : QEvent(done_event_type()), header(header) {}
  WaveHeader* const header;
};

} // namespace

bool PostedWaveOut::open(const WaveFormat& format, WaveDoneHandler on_done) {
  if (open_) {
    set_error(kAlreadyOpen);
    return false;
  }
  error_.clear();
  failed_ = false;
  paused_ = false;
  if (!device_open(format))
    return false;
  on_done_ = std::move(on_done);
  open_ = true;
  return true;
}

bool PostedWaveOut::write(WaveHeader* header) {
  if (!open_) {
    set_error(kNotOpen);
    return false;
  }
  // An empty buffer skips the queue, so it can come back before older ones still waiting. On a
  // failed device the caller gets false and the buffer as well.
  if (failed_ || header->length == 0) {
    post_done(header);
    return !failed_;
  }
  queue_.push_back(header);
  device_queued();
  // device_queued may itself call fail, which has then already handed this buffer back, so the
  // flag is read again.
  return !failed_;
}

void PostedWaveOut::post_done(WaveHeader* header) {
  QCoreApplication::postEvent(this, new WaveDoneEvent(header));
}

bool PostedWaveOut::reset() {
  if (!open_) {
    set_error(kNotOpen);
    return false;
  }
  // A paused device stays paused through a reset: buffers written afterwards wait for resume.
  device_reset();
  hand_back_all();
  return true;
}

bool PostedWaveOut::pause() {
  if (!open_) {
    set_error(kNotOpen);
    return false;
  }
  if (!paused_) {
    paused_ = true;
    device_pause();
  }
  return true;
}

bool PostedWaveOut::resume() {
  if (!open_) {
    set_error(kNotOpen);
    return false;
  }
  if (paused_) {
    paused_ = false;
    device_resume();
  }
  return true;
}

void PostedWaveOut::close() {
  if (!open_)
    return;
  device_close();
  hand_back_all();
  open_ = false;
  paused_ = false;
}

void PostedWaveOut::hand_back_front() {
  post_done(queue_.front());
  queue_.pop_front();
}

void PostedWaveOut::hand_back_all() {
  while (!queue_.empty())
    hand_back_front();
}

// The device stays open, so its owner still has to close it.
void PostedWaveOut::fail(std::string text) {
  set_error(std::move(text));
  failed_ = true;
  hand_back_all();
}

void PostedWaveOut::drop_pending_done() {
  QCoreApplication::removePostedEvents(this, done_event_type());
}

void PostedWaveOut::customEvent(QEvent* event) {
  if (event->type() == done_event_type() && on_done_)
    on_done_(static_cast<WaveDoneEvent*>(event)->header);
}
