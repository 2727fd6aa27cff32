// Every message box of kelmuxw goes through show_message_box, titled
// "kelmux GUI". Tests install a recorder in place of the modal box, so no test
// waits on a modal loop.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

struct MessageBoxCall {
  QWidget* parent = nullptr;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::Warning;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// Shows a modal box above parent (or the active window) and returns the
// button pressed.
QMessageBox::StandardButton
show_message_box(QWidget* parent, const QString& text,
                 QMessageBox::Icon icon = QMessageBox::Warning,
                 QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// With a recorder set, every box is handed to it instead and its answer taken;
// an empty function restores the real boxes.
using MessageBoxRecorder = std::function<QMessageBox::StandardButton(const MessageBoxCall&)>;
void set_message_box_recorder(MessageBoxRecorder recorder);
