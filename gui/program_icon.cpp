/*
 * Renders the SVG once per size onto a cleared, transparent pixmap, and ends each painter before
 * its pixmap is added to the icon.
 */
#include "gui/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon program_icon() {
  QSvgRenderer renderer(QStringLiteral(":/icons/kelmuxw.svg"));
  QIcon icon;
  if (!renderer.isValid())
    return icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
