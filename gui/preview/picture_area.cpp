/*
 * Paints one image, centred and scaled, over a black ground. set_image stores the image and asks
 * for a repaint; paintEvent takes the place from image_rect.
 */
#include "gui/preview/picture_area.h"

#include <QPainter>

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(160, 120);
}

void PictureArea::set_image(const QImage& image) {
  image_ = image;
  update();
}

QRect PictureArea::image_rect() const {
  if (image_.isNull())
    return {};
  // A 352x288 image in a 640x288 widget keeps its size and gets (640 - 352) / 2 = 144 black
  // columns on each side.
  const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
  return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QSize PictureArea::sizeHint() const { return image_.isNull() ? QSize(352, 288) : image_.size(); }

void PictureArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!image_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(image_rect(), image_);
  }
}
