/*
 * Adjusts a stored window position to the screens present, and tells whether the platform supports
 * positions at all.
 */
#include "gui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

std::optional<QPoint> placed_position(const WindowPosition& stored,
                                      const QList<QRect>& work_areas) {
  if (stored.x == -1 && stored.y == -1)
    return std::nullopt;
  int x = std::max(stored.x, 0);
  int y = std::max(stored.y, 0);
  // Each axis is tested alone, and reset only when beyond every area: with one area 1920 wide from
  // 0, x = 2500 becomes 0 and a fitting y stays. With no areas both become 0.
  const bool x_off = std::all_of(work_areas.begin(), work_areas.end(),
                                 [x](const QRect& area) { return x > area.right(); });
  const bool y_off = std::all_of(work_areas.begin(), work_areas.end(),
                                 [y](const QRect& area) { return y > area.bottom(); });
  return QPoint(x_off ? 0 : x, y_off ? 0 : y);
}

QList<QRect> screen_work_areas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.append(screen->availableGeometry());
  return areas;
}

bool window_positions_supported() {
  // Wayland does not let a client place its own top-level windows.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
