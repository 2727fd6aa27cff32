// Every message box of kelmuxw goes through show_message_box, titled
// "kelmux GUI". Tests install a recorder in place of the modal box, so no test
// waits on a modal loop.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

#include "engine/result.h"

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

// A failure of a file outside a batch, where no Result dialog will show the
// log: the box names the file on one line and the message of code on the
// next ("file name: <path>"). The engine's notes on the failure are
// forgotten, as reporting a result does.
void show_file_failure(QWidget* parent, const QString& path, EngineResult code);

// The same two lines with a message of the program's own.
void show_file_message(QWidget* parent, const QString& path, const QString& message);

// A path that names something other than a regular file (a FIFO, a device, a
// socket, a folder) is refused with "not a regular file": reading one could
// wait for ever. A path that names nothing passes (its reader reports it).
// True when refused.
bool refuse_irregular_file(QWidget* parent, const QString& path);

// With a recorder set, every box is handed to it instead and its answer taken;
// an empty function restores the real boxes.
using MessageBoxRecorder = std::function<QMessageBox::StandardButton(const MessageBoxCall&)>;
void set_message_box_recorder(MessageBoxRecorder recorder);
