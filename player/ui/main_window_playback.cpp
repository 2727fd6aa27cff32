// Play, Pause and Stop: while the input plays only Stop, Pause, the position
// slider and Exit are usable; the time display and the slider follow the
// samples played, the slider and the arrow keys move the playback, Space
// pauses and resumes; the end of playback gives the window back.
#include "player/ui/main_window.h"

#include "player/playback/playback.h"
#include "player/ui/format_lists.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include <algorithm>
#include <limits>

namespace {

// The controls usable while the input plays.
constexpr const char* kPlayingControls[] = {"frmInput", "cmdStop",     "cmdPause",
                                            "txtTimer", "sldPosition", "cmdExit"};

constexpr int kArrowSeekSeconds = 5;
constexpr int kPageSeekSeconds = 30;

} // namespace

void MainWindow::create_playback_keys() {
  const struct {
    QKeySequence key;
    void (MainWindow::*action)();
  } keys[] = {{QKeySequence(Qt::Key_Space), &MainWindow::on_pause},
              {QKeySequence(Qt::Key_Left), &MainWindow::seek_back},
              {QKeySequence(Qt::Key_Right), &MainWindow::seek_forward}};
  for (const auto& key : keys) {
    auto* shortcut = new QShortcut(key.key, this);
    shortcut->setEnabled(false); // while the input plays
    connect(shortcut, &QShortcut::activated, this, key.action);
    playback_keys_.push_back(shortcut);
  }
}

std::uint64_t MainWindow::total_frames() const { return stream_frames(session_.input); }

void MainWindow::show_time(std::uint64_t frame) {
  const std::uint32_t rate = std::max<std::uint32_t>(session_.input.sample_rate, 1);
  static_cast<QLabel*>(widget("txtTimer"))
      ->setText(QString::fromStdString(time_text(frame / rate) + " / " +
                                       time_text(total_frames() / rate)));
  if (!position_->isSliderDown())
    position_->setValue(int(std::min<std::uint64_t>(frame, std::numeric_limits<int>::max())));
  emit positionShown(frame);
}

void MainWindow::reset_position() {
  const std::uint32_t rate = std::max<std::uint32_t>(session_.input.sample_rate, 1);
  position_->setRange(
      0, int(std::min<std::uint64_t>(total_frames(), std::numeric_limits<int>::max())));
  position_->setSingleStep(int(rate) * kArrowSeekSeconds);
  position_->setPageStep(int(rate) * kPageSeekSeconds);
  show_time(0);
}

void MainWindow::on_play() {
  if (!validate_fields(CF_INPUT_GROUP))
    return;
  controls_.remember_enabled_states();
  for (const auto& control : controls_.records())
    control->window->setEnabled(std::find_if(std::begin(kPlayingControls),
                                             std::end(kPlayingControls), [&](const char* name) {
                                               return control->name == name;
                                             }) != std::end(kPlayingControls));
  reset_position();
  if (!playback_start(session_, this)) {
    PlaybackFinishedEvent finished;
    QCoreApplication::sendEvent(this, &finished);
    return;
  }
  for (QShortcut* key : playback_keys_)
    key->setEnabled(true);
}

void MainWindow::on_stop() {
  if (playback_is_open())
    playback_stop();
}

// Space and Pause: hold the sound, or play on from where it was held.
void MainWindow::on_pause() {
  if (!playback_is_open())
    return;
  const bool paused = playback_is_paused() ? !playback_resume() : playback_pause();
  static_cast<QPushButton*>(widget("cmdPause"))
      ->setText(paused ? QStringLiteral("Res&ume") : QStringLiteral("Pa&use"));
}

void MainWindow::seek_to(std::uint64_t frame) {
  if (playback_seek(frame))
    show_time(frame);
}

void MainWindow::seek_by(std::int64_t seconds) {
  const std::int64_t frames = seconds * std::int64_t(session_.input.sample_rate);
  const std::int64_t at = std::int64_t(playback_position()) + frames;
  seek_to(std::uint64_t(std::clamp<std::int64_t>(at, 0, std::int64_t(total_frames()))));
}

void MainWindow::seek_back() { seek_by(-kArrowSeekSeconds); }

void MainWindow::seek_forward() { seek_by(kArrowSeekSeconds); }

// A step, a page or a click on the slider seeks at once; a drag seeks when
// the slider is let go.
void MainWindow::on_slider_action(int action) {
  if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
    seek_to(std::uint64_t(position_->sliderPosition()));
}

void MainWindow::on_playback_progress() { show_time(playback_position()); }

void MainWindow::on_playback_finished() {
  for (QShortcut* key : playback_keys_)
    key->setEnabled(false);
  static_cast<QPushButton*>(widget("cmdPause"))->setText(QStringLiteral("Pa&use"));
  show_time(0);
  controls_.restore_enabled_states();
  widget("cmdPlay")->setFocus(Qt::OtherFocusReason);
}
