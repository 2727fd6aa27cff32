/*
 * Builds the small parts the settings dialogs share and checks a pair of sizes. A dialog can
 * return the result of refuse straight from its own check, which reports the problem and stops OK
 * in one step. buddy_label passes its text through label_name, so the visible label and the
 * accessible name come from one string.
 */
#include "gui/dialogs/dialog_support.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/control_ids.h"
#include "gui/message_box.h"

bool refuse(QWidget* control, const QString& text) {
  show_message_box(control->window(), text);
  control->setFocus(Qt::OtherFocusReason);
  // Other controls, such as a list or a button, have no text to select and just get the focus.
  if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->selectAll();
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
    spin->selectAll();
  return false;
}

QDialogButtonBox* ok_cancel_buttons(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::fromLatin1(ctl::kOk));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::fromLatin1(ctl::kCancel));
  // accept is virtual, so a dialog that overrides it has its own checks run on OK.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QLabel* buddy_label(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  buddy->setAccessibleName(label_name(text));
  return label;
}

QPushButton* named_button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QString label_name(const QString& text) {
  QString name;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The mark is skipped and the character after it copied, so "&&" gives one "&". A mark at the
    // very end is kept.
    if (text[i] == u'&' && i + 1 < text.size())
      ++i;
    name += text[i];
  }
  name = name.trimmed();
  if (name.endsWith(u':'))
    name.chop(1);
  // The second trim drops a blank before the colon: "Size :" becomes "Size " and then "Size".
  return name.trimmed();
}

bool size_pair_valid(std::uint32_t minimum, std::uint32_t maximum, std::uint32_t floor) {
  // Auto holds only for the pair: with a floor of 256, 0 and 2048 are refused.
  if (minimum == 0 && maximum == 0)
    return true;
  return minimum >= floor && maximum >= floor && minimum <= maximum;
}
