// Small pieces every settings dialog uses: refusing OK with a message and the
// focus on a control, the OK and Cancel buttons, labels with a buddy, named buttons, and the
// size-pair check of pack and packet sizes.
#pragma once

#include <QString>

#include <cstdint>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QWidget;

// Shows text in a message box, then gives the focus to control (selecting
// the text of an edit) and returns false, so OK leaves the dialog open.
bool refuse(QWidget* control, const QString& text);

// "OK" (ctl1) and "Cancel" (ctl2), wired to the dialog's accept and reject.
QDialogButtonBox* ok_cancel_buttons(QDialog* dialog);

// A label whose mnemonic gives the focus to buddy; the buddy's accessible
// name is the label's text as read (label_name).
QLabel* buddy_label(const QString& text, QWidget* buddy, QWidget* parent = nullptr);

// A push button with the text, named name (its control id or name).
QPushButton* named_button(const QString& text, const char* name, QWidget* parent = nullptr);

// The text of a label as a screen reader says it: no mnemonic marks, no
// closing colon ("&File List:" is "File List").
QString label_name(const QString& text);

// Minimum and maximum sizes: both 0 (Auto), or both at least floor with the
// minimum not above the maximum.
bool size_pair_valid(std::uint32_t minimum, std::uint32_t maximum, std::uint32_t floor);
