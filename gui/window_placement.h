// Where the main window goes for its stored position: -1 in both means the
// platform's place; a negative coordinate becomes 0; a coordinate beyond every
// screen's work area comes back to 0 on that axis, so a window remembered on a
// screen that is gone comes back into view.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

#include "gui/app_settings.h"

// No value: leave the window where the platform put it.
std::optional<QPoint> placed_position(const WindowPosition& stored, const QList<QRect>& work_areas);

// The available areas of every screen.
QList<QRect> screen_work_areas();

// False where a program cannot place its own windows (Wayland): the position
// is then neither restored nor stored.
bool window_positions_supported();
