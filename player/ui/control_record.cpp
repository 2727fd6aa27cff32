/*
 * Carries values between controls and the variables bound to them. refresh_control shows the
 * variable as a check mark, a number or text, as the widget and the CF_ flags demand.
 * commit_control goes the other way: it reads the widget, stores the value, runs the validator and
 * only then tells the parent with a FieldCommittedEvent. A refusal at any step returns false and
 * the parent hears nothing.
 */
#include "player/ui/control_record.h"

#include "player/ui/message_boxes.h"
#include "player/ui/number_text.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

bool BoundValue::is_number() const {
  return !std::holds_alternative<std::monostate>(target_) && !is_text();
}

std::uint32_t BoundValue::number() const {
  if (auto word = std::get_if<std::uint16_t*>(&target_))
    return **word;
  if (auto dword = std::get_if<std::uint32_t*>(&target_))
    return **dword;
  // Only the low half of a 64-bit variable is shown and edited; set_number keeps the high half.
  if (auto qword = std::get_if<std::uint64_t*>(&target_))
    return static_cast<std::uint32_t>(**qword);
  return 0;
}

// Setting 7 in a 64-bit 0x100000005 gives 0x100000007, and a 16-bit target keeps the low 16 bits.
// With text or nothing bound this does nothing.
void BoundValue::set_number(std::uint32_t value) const {
  if (auto word = std::get_if<std::uint16_t*>(&target_))
    **word = static_cast<std::uint16_t>(value);
  else if (auto dword = std::get_if<std::uint32_t*>(&target_))
    **dword = value;
  else if (auto qword = std::get_if<std::uint64_t*>(&target_))
    **qword = (**qword & 0xFFFFFFFF00000000u) | value;
}

QString BoundValue::text() const {
  if (auto text = std::get_if<std::string*>(&target_))
    return QString::fromStdString(**text);
  return {};
}

QEvent::Type FieldCommittedEvent::registered_type() {
  // The number is only a wish: Qt hands out another when it is taken, so compare with
  // registered_type and not with the constant. The static registers it once.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(0x13FF));
  return type;
}

namespace {

QString range_message(const ControlRecord& record) {
  if (record.min == record.max)
    return QStringLiteral("Value can only be %1.").arg(record.min);
  // Limits are stored signed; the cast shows -1 as 0xFFFFFFFF.
  if (record.flags & CF_HEX)
    return QStringLiteral("Value must be between 0x%1 and 0x%2.")
        .arg(QString::number(static_cast<std::uint32_t>(record.min), 16).toUpper(),
             QString::number(static_cast<std::uint32_t>(record.max), 16).toUpper());
  return QStringLiteral("Value must be between %1 and %2.").arg(record.min).arg(record.max);
}

// The field's error box, then its whole text selected for retyping.
void refuse(const ControlRecord& record, const QString& text) {
  const QString title = record.error_caption.empty() ? QStringLiteral("Error")
                                                     : QString::fromStdString(record.error_caption);
  show_box({record.window, title, text, QMessageBox::Critical});
  if (auto* edit = qobject_cast<QLineEdit*>(record.window.data()))
    edit->selectAll();
}

// Steps for a number field; false when refused.
bool commit_number(const ControlRecord& record, const QLineEdit& edit) {
  const bool hex = record.flags & CF_HEX;
  // The view below points into this string, so it needs a named copy that outlives the parsing.
  const QString text = edit.text();
  const std::u16string_view typed(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
  const auto number = parse_typed_number(typed, hex ? 16 : 10, record.bound.is_word());
  if (!number) {
    refuse(record, hex ? QStringLiteral("This field accepts a hexadecimal value only.")
                       : QStringLiteral("This field accepts a numerical value only."));
    return false;
  }
  // Store and redisplay come before the checks, so a number refused below has already replaced the
  // bound value; text that is no number leaves it alone.
  record.bound.set_number(number->low);
  refresh_control(record);
  // In 64 bits 0xFFFFFFFF compares as 4294967295 and not as -1 against the signed limits. For a
  // word the mask gives the value just stored.
  const std::int64_t value = record.bound.is_word() ? (number->low & 0xFFFF) : number->low;
  if ((record.flags & CF_RANGE) &&
      (number->too_large || value < record.min || value > record.max)) {
    refuse(record, range_message(record));
    return false;
  }
  // A number the field cannot hold is refused, never cut to its low bits.
  if (number->too_large) {
    refuse(record, hex ? QStringLiteral("Value must be between 0x0 and 0x%1.")
                             .arg(record.bound.is_word() ? "FFFF" : "FFFFFFFF")
                       : QStringLiteral("Value must be between 0 and %1.")
                             .arg(record.bound.is_word() ? 0xFFFFu : 0xFFFFFFFFu));
    return false;
  }
  return true;
}

} // namespace

void refresh_control(const ControlRecord& record) {
  QWidget* window = record.window;
  if (window == nullptr)
    return;
  if (auto* button = qobject_cast<QAbstractButton*>(window); button && button->isCheckable()) {
    button->setChecked(record.bound.number() != 0);
    return;
  }
  QString shown;
  // CF_HEX wins over CF_DECIMAL, and bound text shows only without either. With none of the three
  // the control keeps its text.
  if (record.flags & CF_HEX)
    shown = QString::number(record.bound.number(), 16).toUpper();
  else if (record.flags & CF_DECIMAL)
    shown = QString::number(record.bound.number());
  else if (record.bound.is_text())
    shown = record.bound.text();
  else
    return;
  if (auto* edit = qobject_cast<QLineEdit*>(window))
    edit->setText(shown);
  else if (auto* label = qobject_cast<QLabel*>(window))
    label->setText(shown);
}

bool commit_control(const ControlRecord& record) {
  // A field whose widget is gone counts as accepted, so it cannot block the caller.
  if (record.window == nullptr)
    return true;
  // An edit without a number flag stores nothing here and goes straight to the validator.
  if (auto* edit = qobject_cast<QLineEdit*>(record.window.data());
      edit && (record.flags & (CF_HEX | CF_DECIMAL))) {
    if (!commit_number(record, *edit))
      return false;
  } else if (auto* button = qobject_cast<QAbstractButton*>(record.window.data());
             button && button->isCheckable()) {
    record.bound.set_number(button->isChecked() ? 1 : 0);
  }
  // Runs after the store, so the validator finds the new value in the bound variable.
  if (record.validator && !record.validator(record))
    return false;
  if (record.parent != nullptr) {
    // sendEvent returns only after the parent has handled the event, so it can live on the stack.
    FieldCommittedEvent event(record.window);
    QCoreApplication::sendEvent(record.parent, &event);
  }
  return true;
}
