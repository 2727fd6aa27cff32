// The picture beside the Info page's report: the first picture of a DUV file,
// scaled down to fit its box when larger, or a line saying why there is none.
#pragma once

#include <QLabel>

class DuvPictureView : public QLabel {
  Q_OBJECT

public:
  explicit DuvPictureView(QWidget* parent = nullptr);

  // Decodes and shows the first picture of the DUV file at path.
  void show_first_picture(const QString& path);
  // Hides the picture (another kind of report, or none).
  void clear_picture();
};
