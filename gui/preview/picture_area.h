// The Preview window's picture: the image scaled to fit the widget with its
// aspect kept, on black.
#pragma once

#include <QImage>
#include <QWidget>

class PictureArea : public QWidget {
  Q_OBJECT

public:
  explicit PictureArea(QWidget* parent = nullptr);

  void set_image(const QImage& image);
  const QImage& image() const { return image_; }
  // Where the image is drawn within the widget.
  QRect image_rect() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage image_;
};
