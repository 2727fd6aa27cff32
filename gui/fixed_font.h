// The fixed-pitch font of the text views (the result log, the file report),
// never smaller than 8 points so it stays readable.
#pragma once

#include <QFont>

QFont fixed_pitch_font(qreal point_size);
