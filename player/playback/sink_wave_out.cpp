#include "player/playback/sink_wave_out.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "player/playback/posted_wave_out.h"

namespace {

const char kNoDevice[] = "No audio output device is available.";
const char kBadFormat[] = "The audio output device does not support this sound format.";

// The sink holds half a second of sound and is topped up ten times a second
// while buffers wait: a busy window thread does not let it run dry, and the
// few wake-ups keep playback cheap.
constexpr int kPumpMs = 100;
constexpr int kSinkBufferDivisor = 2;
// The sink reports idle slightly before the last samples have left the sound
// server; closing it at once would cut them.
constexpr qint64 kTailMs = 300;
// A last buffer that nothing has followed for this long ends the stream.
constexpr qint64 kAloneMs = 100;
// A sink that never reports idle after the last buffer still lets it go.
constexpr qint64 kEndTimeoutMs = 5000;

const char* sink_error_text(QAudio::Error error) {
  switch (error) {
  case QAudio::OpenError:
    return "The audio output device could not be opened.";
  case QAudio::IOError:
    return "The sound could not be written to the audio output device.";
  case QAudio::FatalError:
    return "The connection to the sound server was lost.";
  case QAudio::NoError:
  case QAudio::UnderrunError:
    break;
  }
  return nullptr;
}

// Push mode: each buffer is copied into the sink as it makes room and counts
// as done once all of it is in; the last buffer of the queue is held until
// the sink has played everything, so closing after it cuts nothing.
class SinkWaveOut final : public PostedWaveOut {
public:
  SinkWaveOut() {
    pump_timer_.setInterval(kPumpMs);
    QObject::connect(&pump_timer_, &QTimer::timeout, this, [this] { pump(); });
  }
  ~SinkWaveOut() override {
    drop_pending_done();
    pump_timer_.stop();
  }

protected:
  bool device_open(const WaveFormat& format) override;
  void device_queued() override;
  void device_reset() override { stop_sink(); }
  void device_close() override { stop_sink(); }
  void device_pause() override;
  void device_resume() override;

private:
  bool start_sink();
  void stop_sink();
  void pump();
  // Copies from the front buffer into the sink; false when the sink is full.
  bool feed_front();
  // The front buffer is the last one and all of it is in the sink.
  void wait_for_end();
  void pad_short_stream();
  void end_of_front();
  void forget_end_wait();

  std::unique_ptr<QAudioSink> sink_;
  QIODevice* io_ = nullptr; // the sink's input while it runs
  QTimer pump_timer_;
  std::uint8_t silence_ = 0;
  int block_align_ = 1;
  std::uint32_t offset_ = 0; // bytes of the front buffer already in the sink
  qint64 written_ = 0;       // bytes in the sink since it started
  QElapsedTimer end_wait_;   // since the last buffer went into the sink
  QElapsedTimer idle_;       // since the sink was seen idle after that
  bool padded_ = false;      // silence was added behind the last buffer
};

bool sound_card_used = false;

bool SinkWaveOut::device_open(const WaveFormat& format) {
  sound_card_used = true;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) {
    set_error(kNoDevice);
    return false;
  }
  QAudioFormat sink_format;
  sink_format.setChannelCount(format.channels);
  sink_format.setSampleRate(format.sampling_rate);
  sink_format.setSampleFormat(format.bits == 8    ? QAudioFormat::UInt8
                              : format.bits == 16 ? QAudioFormat::Int16
                                                  : QAudioFormat::Unknown);
  if (format.channels <= 0 || format.sampling_rate <= 0 || !sink_format.isValid() ||
      !device.isFormatSupported(sink_format)) {
    set_error(kBadFormat);
    return false;
  }
  block_align_ = wave_block_align(format);
  silence_ = format.bits == 8 ? 0x80 : 0;
  sink_ = std::make_unique<QAudioSink>(device, sink_format);
  const qsizetype byte_rate = qsizetype(format.sampling_rate) * block_align_;
  sink_->setBufferSize(byte_rate / kSinkBufferDivisor / block_align_ * block_align_);
  if (!start_sink()) {
    sink_.reset();
    return false;
  }
  return true;
}

bool SinkWaveOut::start_sink() {
  io_ = sink_->start();
  written_ = 0;
  offset_ = 0;
  if (io_ != nullptr && sink_->error() == QAudio::NoError)
    return true;
  const char* text = sink_error_text(sink_->error());
  set_error(text != nullptr ? text : sink_error_text(QAudio::OpenError));
  io_ = nullptr;
  return false;
}

void SinkWaveOut::stop_sink() {
  pump_timer_.stop();
  if (sink_ != nullptr)
    sink_->stop();
  io_ = nullptr;
  offset_ = 0;
  forget_end_wait();
}

// The sink holds what it has; nothing is fed until the sound goes on.
void SinkWaveOut::device_pause() {
  pump_timer_.stop();
  if (io_ != nullptr)
    sink_->suspend();
  forget_end_wait();
}

void SinkWaveOut::device_resume() {
  if (io_ != nullptr)
    sink_->resume();
  if (!queue().empty())
    device_queued();
}

void SinkWaveOut::device_queued() {
  if (is_paused())
    return;
  if (io_ == nullptr && !start_sink()) {
    stop_sink();
    fail(error_text());
    return;
  }
  pump();
  if (!queue().empty())
    pump_timer_.start();
}

void SinkWaveOut::pump() {
  const char* lost = sink_error_text(sink_->error());
  if (lost != nullptr) {
    stop_sink();
    fail(lost);
    return;
  }
  while (!queue().empty() && feed_front()) {
    if (queue().size() > 1) {
      end_of_front();
      continue;
    }
    wait_for_end();
    break;
  }
  if (queue().empty())
    pump_timer_.stop();
}

bool SinkWaveOut::feed_front() {
  const WaveHeader* front = queue().front();
  while (offset_ < front->length) {
    const qint64 room = std::min<qint64>(sink_->bytesFree(), front->length - offset_);
    if (room <= 0)
      return false;
    const qint64 n = io_->write(reinterpret_cast<const char*>(front->data) + offset_, room);
    if (n <= 0)
      return false;
    offset_ += std::uint32_t(n);
    written_ += n;
  }
  return true;
}

void SinkWaveOut::wait_for_end() {
  if (!end_wait_.isValid())
    end_wait_.start();
  else if (!padded_ && end_wait_.elapsed() >= kAloneMs) {
    pad_short_stream();
    padded_ = true;
  }
  if (sink_->state() != QAudio::IdleState)
    idle_.invalidate();
  else if (!idle_.isValid())
    idle_.start();
  if ((idle_.isValid() && idle_.elapsed() >= kTailMs) || end_wait_.elapsed() >= kEndTimeoutMs)
    end_of_front();
}

// The sound server starts a stream only once its buffer has been full; a
// stream shorter than that is followed by silence until it is.
void SinkWaveOut::pad_short_stream() {
  const qint64 missing = std::min<qint64>(sink_->bufferSize() - written_, sink_->bytesFree());
  if (missing < block_align_)
    return;
  const std::vector<char> silence(std::size_t(missing / block_align_ * block_align_),
                                  char(silence_));
  written_ += std::max<qint64>(0, io_->write(silence.data(), qint64(silence.size())));
}

void SinkWaveOut::end_of_front() {
  hand_back_front();
  offset_ = 0;
  forget_end_wait();
}

void SinkWaveOut::forget_end_wait() {
  end_wait_.invalidate();
  idle_.invalidate();
  padded_ = false;
}

} // namespace

std::unique_ptr<WaveOut> sink_wave_out_create() { return std::make_unique<SinkWaveOut>(); }

bool sink_wave_out_used() { return sound_card_used; }
