// Play and Stop: while the input plays only Stop is usable and the elapsed
// time counts up each second; the end of playback gives the window back.
#include "player/ui/main_window.h"

#include "player/playback/playback.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

constexpr int kTimerMilliseconds = 1000;

QString elapsed_text(int seconds) {
  return QString::asprintf("%.2d:%.2d", seconds / 60, seconds % 60);
}

} // namespace

void MainWindow::on_play() {
  if (!validate_fields(CF_INPUT_GROUP))
    return;
  controls_.remember_enabled_states();
  for (const auto& control : controls_.records())
    control->window->setEnabled(control->name == "frmInput" || control->name == "cmdStop");
  if (!playback_start(session_, this)) {
    PlaybackFinishedEvent finished;
    QCoreApplication::sendEvent(this, &finished);
    return;
  }
  elapsed_seconds_ = 0;
  set_enabled("txtTimer", true);
  timer_.start(kTimerMilliseconds);
}

void MainWindow::on_stop() {
  if (playback_is_open())
    playback_stop();
}

void MainWindow::on_timer() {
  ++elapsed_seconds_;
  static_cast<QLabel*>(widget("txtTimer"))->setText(elapsed_text(elapsed_seconds_));
}

void MainWindow::on_playback_finished() {
  timer_.stop();
  static_cast<QLabel*>(widget("txtTimer"))->setText(elapsed_text(0));
  set_enabled("txtTimer", false);
  controls_.restore_enabled_states();
  widget("cmdPlay")->setFocus(Qt::OtherFocusReason);
}
