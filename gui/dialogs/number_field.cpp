/*
 * Keeps a whole number as the text of a spin box's edit and parses that text anew whenever the
 * number is needed. The arrows, their enabled state and take all go through value, while set_value
 * writes the text back. Typing is hardly restricted, so a text may be no number until take refuses
 * it.
 */
#include "gui/dialogs/number_field.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

#include "gui/dialogs/dialog_support.h"

namespace {

const QString kAutoText = QStringLiteral("Auto");

// ASCII digits only; QChar's own digit test also accepts other scripts, whose codes value could
// not turn into numbers by subtracting '0'.
bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

QString bad_number_message(std::uint32_t maximum, bool auto_zero) {
  QString text = QStringLiteral("Enter a whole number from 0 to %1").arg(maximum);
  return text + (auto_zero ? QStringLiteral(", or Auto.") : QStringLiteral("."));
}

NumberField::NumberField(const Options& options, QWidget* parent)
    : QAbstractSpinBox(parent), options_(options) {
  setAccelerated(true);
  set_value(0);
}

// The maximum is not checked here: a larger value would be shown, but value would then read it as
// nothing.
void NumberField::set_value(std::uint32_t value) {
  lineEdit()->setText(value == 0 && options_.auto_zero ? kAutoText : QString::number(value));
}

std::optional<std::uint32_t> NumberField::value() const {
  const QString text = lineEdit()->text();
  qsizetype first = 0;
  while (first < text.size() && (text[first] == u' ' || text[first] == u'\t'))
    ++first;
  const QStringView rest = QStringView(text).mid(first);
  // This comes before the test for an empty text, which is 0 in an Auto field but no number in
  // others. Blanks after the word or the digits are not dropped, so "12 " is refused.
  if (options_.auto_zero && (rest.isEmpty() || rest.compare(kAutoText, Qt::CaseInsensitive) == 0))
    return 0;
  if (rest.isEmpty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (QChar c : rest) {
    if (!is_digit(c))
      return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c.unicode() - u'0');
    // Testing after each digit stops a long text early, so the 64-bit sum cannot overflow before
    // it is compared.
    if (value > options_.maximum)
      return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool NumberField::take(std::uint32_t* value) {
  const std::optional<std::uint32_t> read = this->value();
  if (!read)
    return refuse(this, bad_number_message(options_.maximum, options_.auto_zero));
  *value = *read;
  return true;
}

// The arrows start from the value shown; a text that is no number counts as 0.
void NumberField::stepBy(int steps) {
  // Signed 64-bit arithmetic lets the sum go below zero before it is clamped: 500 less one step of
  // 1000 is -500, which becomes 0.
  const std::int64_t next = static_cast<std::int64_t>(value().value_or(0)) +
                            static_cast<std::int64_t>(steps) * options_.step;
  set_value(static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(next, 0, static_cast<std::int64_t>(options_.maximum))));
  selectAll();
}

QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const {
  // A text that is no number counts as 0 here too, so only the up arrow works on it.
  const std::uint32_t current = value().value_or(0);
  StepEnabled enabled = StepNone;
  if (current > 0)
    enabled |= StepDownEnabled;
  if (current < options_.maximum)
    enabled |= StepUpEnabled;
  return enabled;
}

// The range is not checked while typing; that is left to value and take.
QValidator::State NumberField::validate(QString& input, int&) const {
  if (options_.digits_only && !std::all_of(input.begin(), input.end(), is_digit))
    return QValidator::Invalid;
  return QValidator::Acceptable;
}

// Room for the widest text the field shows, as a spin box of Qt measures it.
QSize NumberField::sizeHint() const {
  // The style may change the font, so it has to be applied before the text is measured.
  ensurePolished();
  const QFontMetrics metrics(fontMetrics());
  int width = metrics.horizontalAdvance(QString::number(options_.maximum));
  if (options_.auto_zero)
    width = std::max(width, metrics.horizontalAdvance(kAutoText));
  width += metrics.horizontalAdvance(u' ') + 2;
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option,
                                   QSize(width, lineEdit()->sizeHint().height()), this);
}

// Keeps a layout from shrinking the field until its widest number is cut off.
QSize NumberField::minimumSizeHint() const { return sizeHint(); }
