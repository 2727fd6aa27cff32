// The Preview window: the pictures of a movie, a DUV file or an MPEG video
// file, played at their frame rate, with Play/Pause, a position slider that
// seeks to any picture, a picture step back and forward and the place shown
// as "picture k / n  m:ss / m:ss", and for a movie a choice of its sound
// streams and a mute. Keys: Space plays or pauses, Left and Right step one
// picture, Home and End go to the first and last picture, Escape closes.
// Everything runs on the window thread: while playing, a short timer moves
// the picture to where the clock stands. With sound, the clock follows the
// sound device's place, told with each buffer it gives back played
// (preview_clock.h); without, the clock runs at the frame rate.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

#include "gui/preview/preview_clock.h"
#include "gui/preview/preview_player.h"
#include "gui/preview/preview_sound.h"

class PictureArea;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class CPreviewWindow : public QDialog {
  Q_OBJECT

public:
  explicit CPreviewWindow(QWidget* parent = nullptr);

  // Opens the file and shows its first picture; false (with its message
  // shown) when it cannot be read.
  bool open_file(const QString& path);

  const PreviewPlayer& player() const { return player_; }
  bool is_playing() const;

  void play();
  void pause();
  void toggle_play();
  // Shows picture k (kept within the input); playing goes on from there.
  void go_to(int k);
  // Where the clock reads the time (seconds): a steady clock unless given.
  // A window test stops it, so that the pictures follow the test sound
  // device's reports alone.
  void set_time_source(std::function<double()> now) { now_ = std::move(now); }
  // Whether the sound of the chosen stream is playing the clock.
  // (Not a sound that is being stopped to start afresh.)
  bool sound_drives() const { return sound_open_ && !restart_pending_; }

signals:
  // A new picture is shown.
  void picture_shown(int index);

protected:
  void customEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void tick();
  // Whether sound should play: a stream is chosen and not muted.
  bool sound_wanted() const;
  // Starts the chosen stream's sound at the picture shown, or moves the open
  // one there; an open sound that cannot follow is stopped and started afresh
  // once its device has closed. A sound that does not start checks Mute.
  void sound_to_current();
  void restart_sound();
  // The clock starts at the time of picture k / at the sound's position.
  void start_clock_at(double seconds);
  void clock_from_sound();
  // Where the sound device stands (seconds).
  double sound_seconds() const;
  // The steady clock's reading (seconds).
  double steady_seconds() const;
  // Shows picture k; false (with its message shown, and playing stopped)
  // when it cannot be read.
  bool show_picture(int k);
  void show_current();
  // Says "picture k+1 / n  m:ss / m:ss".
  void show_place(int k);
  // Shows the failure: the reader's lines of bad data, the file, the message
  // and the cause the reader noted.
  void report_failure(EngineResult r);
  // The picture the clock stands at while playing.
  int clock_picture() const;

  PreviewPlayer player_;
  PictureArea* picture_;
  QPushButton* play_;
  QSlider* slider_;
  QLabel* position_;
  QComboBox* sound_choice_;
  QCheckBox* mute_;
  QTimer* timer_;
  QElapsedTimer steady_;
  std::function<double()> now_;
  PreviewClock clock_;
  PreviewSound sound_;
  bool sound_open_ = false;      // a playback of this window's runs
  bool restart_pending_ = false; // start the sound again once it has closed
};
