// Wavory's pictures, drawn rather than loaded: the logo of the options
// window and the program's icon (a sound wave).
#pragma once

#include <QIcon>
#include <QPixmap>

// The logo at the given size in device-independent pixels, sharp at the
// given device pixel ratio.
QPixmap wavory_logo(QSize size, qreal device_pixel_ratio);
QIcon wavory_icon();
