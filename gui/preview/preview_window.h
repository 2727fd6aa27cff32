// The Preview window: the pictures of a movie, a DUV file or an MPEG video
// file, played at their frame rate, with Play/Pause, a position slider that
// seeks to any picture, a picture step back and forward and the place shown
// as "picture k / n  m:ss / m:ss". Keys: Space plays or pauses, Left and
// Right step one picture, Home and End go to the first and last picture,
// Escape closes. Everything runs on the window thread: while playing, a
// short timer moves the picture to where the clock stands.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "gui/preview/preview_player.h"

class PictureArea;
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

signals:
  // A new picture is shown.
  void picture_shown(int index);

private:
  void tick();
  // Shows picture k; false (with its message shown, and playing stopped)
  // when it cannot be read.
  bool show_picture(int k);
  void show_current();
  void report_failure(EngineResult r);
  // The picture the clock stands at while playing.
  int clock_picture() const;

  PreviewPlayer player_;
  PictureArea* picture_;
  QPushButton* play_;
  QSlider* slider_;
  QLabel* position_;
  QTimer* timer_;
  QElapsedTimer clock_;
  int clock_start_ = 0; // the picture shown when the clock started
};
