/*
 * Plays an input's pictures against a clock and keeps sound, slider and place text in step with
 * them. The timer and the sound device's progress events both lead to tick, which asks the clock
 * for the picture due and shows it through show_picture and show_current. go_to takes the same
 * way, then sets clock and sound to the new place. A sound closes only with its finished event, so
 * sound_open_ and restart_pending_ carry the state of a stop or restart until that event comes.
 */
#include "gui/preview/preview_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "engine/error_text.h"
#include "engine/failure_note.h"
#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/message_box.h"
#include "gui/preview/picture_area.h"
#include "player/playback/playback.h"

namespace {

// "1:05": whole seconds as minutes and seconds.
QString minutes_seconds(double seconds) {
  // Rounds down, so 65.9 s reads 1:05. Hours stay in the minutes: 3725 s reads 62:05.
  const long long whole = static_cast<long long>(std::floor(seconds));
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

CPreviewWindow::CPreviewWindow(QWidget* parent)
    : QDialog(parent), picture_(new PictureArea(this)),
      play_(named_button(tr("&Play"), ctl::kPreviewPlay, this)), slider_(new QSlider(this)),
      position_(new QLabel(this)), sound_choice_(new QComboBox(this)),
      mute_(new QCheckBox(tr("&Mute"), this)), timer_(new QTimer(this)) {
  setWindowTitle(tr("Preview"));
  // Qt deletes the window when it closes, so it has to be created with new and not be used after
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  play_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  picture_->setObjectName(QString::fromLatin1(ctl::kPreviewPicture));
  picture_->setAccessibleName(tr("Picture"));
  QPushButton* back = named_button(QString(), ctl::kPreviewStepBack, this);
  QPushButton* forward = named_button(QString(), ctl::kPreviewStepForward, this);
  back->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
  forward->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
  back->setAccessibleName(tr("Previous picture"));
  forward->setAccessibleName(tr("Next picture"));
  back->setToolTip(tr("One picture back (Left)"));
  forward->setToolTip(tr("One picture on (Right)"));
  play_->setToolTip(tr("Play or pause (Space)"));
  slider_->setObjectName(QString::fromLatin1(ctl::kPreviewSlider));
  slider_->setOrientation(Qt::Horizontal);
  slider_->setAccessibleName(tr("Position"));
  // A drag shows the place it passes and moves the picture once, where it
  // is let go: the pictures of a long stream are passed over once.
  slider_->setTracking(false);
  position_->setObjectName(QString::fromLatin1(ctl::kPreviewPosition));
  position_->setTextFormat(Qt::PlainText);
  // The window's keys belong to the window, whichever control has the focus.
  for (QPushButton* button : {play_, back, forward})
    button->setFocusPolicy(Qt::NoFocus);
  slider_->setFocusPolicy(Qt::NoFocus);

  auto* controls = new QHBoxLayout;
  controls->addWidget(back);
  controls->addWidget(play_);
  controls->addWidget(forward);
  controls->addWidget(slider_, 1);
  controls->addWidget(position_);
  sound_choice_->setObjectName(QString::fromLatin1(ctl::kPreviewSound));
  mute_->setObjectName(QString::fromLatin1(ctl::kPreviewMute));
  auto* sound = new QHBoxLayout;
  sound->addWidget(buddy_label(tr("&Sound:"), sound_choice_, this));
  sound->addWidget(sound_choice_, 1);
  sound->addWidget(mute_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_, 1);
  layout->addLayout(controls);
  layout->addLayout(sound);

  connect(play_, &QPushButton::clicked, this, &CPreviewWindow::toggle_play);
  connect(back, &QPushButton::clicked, this, [this] { go_to(player_.current() - 1); });
  connect(forward, &QPushButton::clicked, this, [this] { go_to(player_.current() + 1); });
  // Reached by the user's moves alone, as show_current blocks the slider's signals when it sets
  // the value.
  connect(slider_, &QSlider::valueChanged, this, &CPreviewWindow::go_to);
  connect(slider_, &QSlider::sliderMoved, this, &CPreviewWindow::show_place);
  const std::pair<QKeySequence, std::function<void()>> keys[] = {
      {QKeySequence(Qt::Key_Space), [this] { toggle_play(); }},
      {QKeySequence(Qt::Key_Left), [this] { go_to(player_.current() - 1); }},
      {QKeySequence(Qt::Key_Right), [this] { go_to(player_.current() + 1); }},
      {QKeySequence(Qt::Key_Home), [this] { go_to(0); }},
      {QKeySequence(Qt::Key_End), [this] { go_to(player_.picture_count() - 1); }},
  };
  for (const auto& [key, action] : keys)
    connect(new QShortcut(key, this), &QShortcut::activated, this, action);
  connect(timer_, &QTimer::timeout, this, &CPreviewWindow::tick);
  // Has to run before steady_seconds first reads the timer.
  steady_.start();
  connect(sound_choice_, &QComboBox::currentIndexChanged, this, &CPreviewWindow::restart_sound);
  connect(mute_, &QCheckBox::toggled, this, &CPreviewWindow::restart_sound);
}

bool CPreviewWindow::open_file(const QString& path) {
  // Set before the input is opened, because report_failure takes the file name from here.
  setWindowFilePath(path);
  const EngineResult r = player_.open(path);
  if (r != 0) {
    report_failure(r);
    return false;
  }
  setWindowTitle(tr("Preview - %1").arg(QFileInfo(path).fileName()));
  sound_.open(path);
  {
    // Filling the list is not a choice by the user and must not reach restart_sound.
    const QSignalBlocker block(sound_choice_);
    // None takes entry 0, so stream i stands at entry i + 1; sound_to_current takes the one off
    // again.
    sound_choice_->addItem(tr("None"));
    for (qsizetype i = 0; i < sound_.streams().size(); ++i)
      sound_choice_->addItem(QStringLiteral("%1: %2").arg(i + 1).arg(sound_.streams()[i]));
    sound_choice_->setCurrentIndex(sound_.streams().isEmpty() ? 0 : 1);
  }
  slider_->setRange(0, player_.picture_count() - 1);
  // Half a picture's time between two looks at the clock.
  timer_->setInterval(std::max(1, static_cast<int>(500.0 / player_.frame_rate())));
  show_current();
  return true;
}

// The timer's state is the only record of playing, so whatever starts or stops the timer changes
// this too.
bool CPreviewWindow::is_playing() const { return timer_->isActive(); }

void CPreviewWindow::play() {
  if (!player_.is_open() || is_playing())
    return;
  if (player_.current() == player_.picture_count() - 1)
    show_picture(0); // a finished play starts again
  // The clock first runs without sound, so the pictures move even if none starts; sound_to_current
  // sets it anew when one does.
  start_clock_at(player_.current() / player_.frame_rate());
  timer_->start();
  play_->setText(tr("&Pause"));
  play_->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
  // Comes after the timer's start, since sound_to_current does nothing while the window is not
  // playing.
  sound_to_current();
}

void CPreviewWindow::pause() {
  timer_->stop();
  play_->setText(tr("&Play"));
  play_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  // The sound stays open and paused, so that the next play can seek and resume it instead of
  // starting it again.
  if (sound_open_ && !playback_is_paused())
    playback_pause();
}

void CPreviewWindow::toggle_play() {
  if (is_playing())
    pause();
  else
    play();
}

void CPreviewWindow::go_to(int k) {
  // While paused only the picture moves; clock and sound are brought to it by the next play.
  if (show_picture(k) && is_playing()) { // the clock starts again there
    start_clock_at(player_.current() / player_.frame_rate());
    sound_to_current();
  }
}

bool CPreviewWindow::sound_wanted() const {
  return sound_choice_->currentIndex() > 0 && !mute_->isChecked();
}

void CPreviewWindow::restart_sound() {
  if (sound_open_) {
    // If the window is paused when the sound has closed, the finished event clears this without a
    // start, and the next play opens the sound chosen by then.
    restart_pending_ = true;
    playback_stop(); // the finished event starts what is wanted then
  } else if (is_playing()) {
    sound_to_current();
  }
}

void CPreviewWindow::sound_to_current() {
  if (!is_playing() || !sound_wanted())
    return;
  if (playback_is_open() && !sound_open_)
    return; // another window's sound plays
  // Picture 50 at 25 pictures per second is 2 s in, at 48000 Hz sample frame 96000.
  const std::uint64_t frame = static_cast<std::uint64_t>(
      std::floor(player_.current() / player_.frame_rate() * sound_.rate()));
  if (sound_open_) {
    if (!playback_seek(frame)) {
      // The finished event leads back here with sound_open_ false, so the second try goes through
      // playback_start. If the seek fails there too, the sound is only stopped, and the tries end.
      restart_sound();
      return;
    }
    if (playback_is_paused())
      playback_resume();
  } else {
    AudioSession* session = sound_.choose(sound_choice_->currentIndex() - 1);
    if (session == nullptr || !playback_start(*session, this)) {
      // The pictures play on alone; the message has been shown once.
      const QSignalBlocker block(mute_);
      // The blocker keeps this from calling restart_sound. With Mute checked, sound_wanted is
      // false, so later moves do not try again until the user unchecks it.
      mute_->setChecked(true);
      return;
    }
    // Set before the seek, as the playback now runs and its finished event is what clears the
    // flag, also after the stop below.
    sound_open_ = true;
    if (frame > 0 && !playback_seek(frame)) {
      playback_stop(); // the sound has no place there: the pictures play on alone
      return;
    }
  }
  // The clock takes the place the device reports, not the picture's time, and so begins in step
  // with the sound.
  clock_from_sound();
}

void CPreviewWindow::start_clock_at(double seconds) { clock_.start_at(seconds, steady_seconds()); }

double CPreviewWindow::sound_seconds() const {
  return static_cast<double>(playback_position()) / sound_.rate();
}

void CPreviewWindow::clock_from_sound() {
  clock_.set_to_sound(sound_seconds(), sound_.buffer_seconds(), steady_seconds());
}

double CPreviewWindow::steady_seconds() const {
  // A time source that was set replaces the timer altogether; both count in seconds.
  return now_ ? now_() : steady_.nsecsElapsed() / 1e9;
}

void CPreviewWindow::customEvent(QEvent* event) {
  if (event->type() == PlaybackProgressEvent::registered_type()) {
    // While a restart is pending the reports still come from the sound being stopped, and the
    // clock must not follow them.
    if (sound_drives() && is_playing()) {
      clock_.follow_sound(sound_seconds(), sound_.buffer_seconds(), steady_seconds());
      tick();
    }
  } else if (event->type() == PlaybackFinishedEvent::registered_type()) {
    // Cleared before sound_to_current runs, which would otherwise try to seek in the closed
    // playback instead of starting a new one.
    sound_open_ = false;
    const bool again = restart_pending_;
    restart_pending_ = false;
    if (is_playing()) {
      // Also lifts the limit of two buffers past the last report, at which the clock would stand
      // still now that no more reports come.
      start_clock_at(player_.current() / player_.frame_rate()); // the pictures play on alone
      if (again)
        sound_to_current();
    }
  } else {
    QDialog::customEvent(event);
  }
}

void CPreviewWindow::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) // closed, not minimised
    pause();
  QDialog::hideEvent(event);
}

bool CPreviewWindow::show_picture(int k) {
  if (!player_.is_open())
    return false;
  // The timer looks twice per picture, so about every other look finds the same one; comparing
  // spares the repaint and a second picture_shown.
  const int before = player_.current();
  const EngineResult r = player_.seek(k);
  if (r != 0) {
    // Playing stops before the message shows, so that the timer does not ask for the unreadable
    // picture again.
    pause();
    report_failure(r);
    return false;
  }
  if (player_.current() != before)
    show_current();
  return true;
}

int CPreviewWindow::clock_picture() const {
  // k / rate * rate can come out just below k, which floor would turn into k - 1; the small addend
  // prevents that.
  return static_cast<int>(
      std::floor(clock_.seconds(steady_seconds()) * player_.frame_rate() + 1e-9));
}

void CPreviewWindow::tick() {
  const int last = player_.picture_count() - 1;
  const int k = clock_picture();
  // A late look can put k past the end, so the picture is held at the last. Of 100 pictures at 25
  // per second, number 99 comes up at 3.96 s, and playing stops at once.
  if (show_picture(std::min(k, last)) && k >= last)
    pause();
}

void CPreviewWindow::show_current() {
  const int k = player_.current();
  picture_->set_image(player_.image());
  {
    // Without the blocker each new picture would call go_to through valueChanged and set clock and
    // sound anew while playing.
    const QSignalBlocker block(slider_);
    slider_->setValue(k);
  }
  show_place(k);
  emit picture_shown(k);
}

// Takes the place as an argument because during a drag it runs ahead of the picture shown. With k
// = 1624 of 3000 at 25 per second it says picture 1625 / 3000 and 1:04 / 2:00.
void CPreviewWindow::show_place(int k) {
  const double rate = player_.frame_rate();
  position_->setText(
      tr("picture %1 / %2  %3 / %4")
          .arg(k + 1)
          .arg(player_.picture_count())
          .arg(minutes_seconds(k / rate), minutes_seconds(player_.picture_count() / rate)));
}

void CPreviewWindow::report_failure(EngineResult r) {
  // The reader's account of bad data comes first, the cause it noted last
  // (as the console tools give them).
  QString text = QString::fromLocal8Bit(error_text_take());
  text += QStringLiteral("file name: %1\n").arg(windowFilePath());
  text += QString::fromLocal8Bit(result_message(r));
  if (const char* cause = noted_failure_cause(r))
    text += QLatin1Char('\n') + QString::fromLocal8Bit(cause);
  // Comes after the cause has been copied into text, and keeps it out of the next failure's
  // message.
  forget_failure_notes();
  // Before the window shows, the box stands above the window that opens it.
  show_message_box(isVisible() ? this : parentWidget(), text);
}
