/*
 * Builds the tip as one rich-text string and gives it to the widget with its display time.
 */
#include "player/ui/tooltips.h"

#include <QString>
#include <QWidget>

namespace {

constexpr int kPopDownMilliseconds = 30000;

// Escaped for rich text, line feeds as line breaks.
QString as_rich_text(const char* text) {
  // Escaping comes first: done after the replacement, it would turn the line-break tags into
  // visible text.
  return QString::fromUtf8(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace

void set_control_tooltip(QWidget* control, const char* title, const char* text) {
  QString tip = QStringLiteral("<qt>");
  if (title != nullptr && title[0] != '\0')
    tip += QStringLiteral("<b>") + as_rich_text(title) + QStringLiteral("</b><br>");
  tip += as_rich_text(text) + QStringLiteral("</qt>");
  control->setToolTip(tip);
  control->setToolTipDuration(kPopDownMilliseconds);
}
