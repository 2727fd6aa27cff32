/*
 * Uses the system's own fixed-pitch font; a request for 6 points gives 8.
 */
#include "gui/fixed_font.h"

#include <QFontDatabase>

#include <algorithm>

QFont fixed_pitch_font(qreal point_size) {
  constexpr qreal kSmallest = 8.0;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(std::max(point_size, kSmallest));
  return font;
}
