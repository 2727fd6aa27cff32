/*
 * Stands in for a sound device: each write to the open device is recorded on the shared tape and
 * then queued, and a repeating timer returns the front buffer at each tick. The timer runs only
 * while buffers wait and the device is not paused.
 */
#include "player/playback/test_wave_out.h"

#include <QTimer>

#include "player/playback/posted_wave_out.h"

TestWaveTape& test_wave_tape() {
  static TestWaveTape tape;
  return tape;
}

namespace {

class TestWaveOut final : public PostedWaveOut {
public:
  TestWaveOut() {
    QObject::connect(&done_timer_, &QTimer::timeout, this, [this] {
      hand_back_front();
      if (queue().empty())
        done_timer_.stop();
    });
  }
  ~TestWaveOut() override { drop_pending_done(); }

  bool write(WaveHeader* header) override {
    TestWaveTape& tape = test_wave_tape();
    if (is_open()) {
      tape.write_lengths.push_back(header->length);
      tape.bytes.insert(tape.bytes.end(), header->data, header->data + header->length);
      // The count runs across opens until the tape is cleared. With fail_at_write at 3, the third
      // write is still recorded, the queued buffers go back, and the base call then returns this
      // one behind them and yields false.
      if (int(tape.write_lengths.size()) == tape.fail_at_write) {
        done_timer_.stop();
        fail("The connection to the sound server was lost.");
      }
    }
    return PostedWaveOut::write(header);
  }

protected:
  bool device_open(const WaveFormat& format) override {
    TestWaveTape& tape = test_wave_tape();
    if (!tape.open_error.empty()) {
      set_error(tape.open_error);
      return false;
    }
    tape.opens += 1;
    tape.format = format;
    return true;
  }
  void device_queued() override {
    // A running timer is left alone, since starting it again would restart the interval and delay
    // the front buffer.
    if (!is_paused() && !done_timer_.isActive())
      done_timer_.start(test_wave_tape().done_interval_ms);
  }
  void device_pause() override {
    test_wave_tape().pauses += 1;
    done_timer_.stop();
  }
  void device_resume() override {
    if (!queue().empty())
      done_timer_.start(test_wave_tape().done_interval_ms);
  }
  void device_reset() override {
    test_wave_tape().resets += 1;
    done_timer_.stop();
  }
  void device_close() override {
    test_wave_tape().closes += 1;
    done_timer_.stop();
  }
  // The only events posted to a device are its buffers coming back.
  void customEvent(QEvent* event) override {
    // Counted on delivery, so notifications dropped with the device are not included.
    test_wave_tape().returns += 1;
    PostedWaveOut::customEvent(event);
  }

private:
  QTimer done_timer_;
};

} // namespace

std::unique_ptr<WaveOut> test_wave_out_create() { return std::make_unique<TestWaveOut>(); }
