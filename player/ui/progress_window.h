// The small progress window behind progress_begin, progress_set and
// progress_end (player/formats/player_hooks.h): a bordered window without
// caption, owned by the main window, holding a centred caption and a bar from
// 0 to 100. At most one exists at a time.
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

class ProgressWindow : public QFrame {
  Q_OBJECT

public:
  explicit ProgressWindow(const QString& caption);

  void set_percent(int percent);

private:
  QLabel* caption_;
  QProgressBar* bar_;
};
