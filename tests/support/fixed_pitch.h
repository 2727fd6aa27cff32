// What a user sees of a fixed-pitch text view, measured in the view's own
// font: Qt's fixedPitch() flag is false for some fonts whose glyphs all have
// one width (Noto Sans Mono), so it says nothing about the screen.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The narrowest and the widest letters take the same room: "iiii" is as
// wide as "MMMM".
inline bool shows_fixed_pitch(const QFont& font) {
  const QFontMetricsF metrics(font);
  return metrics.horizontalAdvance(QStringLiteral("iiii")) ==
         metrics.horizontalAdvance(QStringLiteral("MMMM"));
}

// Every run of text between line ends and tabs is as wide as that many
// spaces, so the columns of a report line up. Empty text never does.
inline bool columns_line_up(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.horizontalAdvance(QLatin1Char(' '));
  const QStringList runs = text.split(QRegularExpression(QStringLiteral("[\n\t]")));
  bool any = false;
  for (const QString& run : runs) {
    if (metrics.horizontalAdvance(run) != cell * run.size())
      return false;
    any = any || !run.isEmpty();
  }
  return any;
}
