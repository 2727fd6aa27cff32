/*
 * Paints both pictures with the same two helpers: a rounded rectangle with a gradient and, over
 * it, the sound curve. The helpers work in the caller's coordinates, so the logo and the icon
 * sizes differ in area, corner radius and pen. paint_background leaves the painter without a pen,
 * so a caller sets one before drawing the curve.
 */
#include "player/ui/wavory_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A short burst of sound across the rectangle: two tones under a bell
// shaped envelope.
QPainterPath sound_wave(const QRectF& area) {
  QPainterPath path;
  const int steps = 200;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    // The envelope is 1 at t = 0.5 and about 0.08 at both ends, exp(-2.56), so the curve fades
    // towards the edges.
    const double envelope = std::exp(-std::pow((t - 0.5) * 3.2, 2));
    // The weights add up to 1, so the curve stays within half the height of the centre line.
    const double tone = 0.7 * std::sin(t * 2 * std::numbers::pi * 7) +
                        0.3 * std::sin(t * 2 * std::numbers::pi * 17);
    const QPointF point(area.left() + t * area.width(),
                        area.center().y() - envelope * tone * area.height() / 2);
    if (i == 0)
      path.moveTo(point);
    else
      path.lineTo(point);
  }
  return path;
}

void paint_background(QPainter& painter, const QRectF& area, qreal radius) {
  QLinearGradient fill(area.topLeft(), area.bottomLeft());
  fill.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
  fill.setColorAt(1, QColor(0x0b, 0x1f, 0x3a));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(area, radius, radius);
}

} // namespace

QPixmap wavory_logo(QSize size, qreal device_pixel_ratio) {
  // At ratio 2 a 100 x 40 logo gets 200 x 80 pixels, while the painter still works in 100 x 40
  // units because the ratio is set before it starts.
  QPixmap pixmap(size * device_pixel_ratio);
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(QPointF(0, 0), QSizeF(size));
  paint_background(painter, area, 4);

  // For a height of 100 the wave's area spans 4 to 58, and the name is centred between 55 and 98.
  const QRectF wave = area.adjusted(6, 4, -6, -area.height() * 0.42);
  painter.setPen(QPen(QColor(0xff, 0xc8, 0x3d), 1.6));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(sound_wave(wave));

  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(static_cast<int>(area.height() * 0.3));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(area.adjusted(0, area.height() * 0.55, 0, -2), Qt::AlignCenter,
                   QStringLiteral("Wavory"));
  return pixmap;
}

QIcon wavory_icon() {
  QIcon icon;
  for (int side : {16, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, side, side);
    paint_background(painter, area, side / 5.0);
    painter.setPen(QPen(QColor(0xff, 0xc8, 0x3d), std::max(1.0, side / 16.0)));
    painter.drawPath(sound_wave(area.adjusted(side / 8.0, side / 6.0, -side / 8.0, -side / 6.0)));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
