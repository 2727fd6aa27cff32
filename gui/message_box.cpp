#include "gui/message_box.h"

#include <QApplication>

#include <utility>

#include "engine/failure_note.h"

namespace {

MessageBoxRecorder& recorder() {
  static MessageBoxRecorder instance;
  return instance;
}

} // namespace

QMessageBox::StandardButton show_message_box(QWidget* parent, const QString& text,
                                             QMessageBox::Icon icon,
                                             QMessageBox::StandardButtons buttons) {
  MessageBoxCall call{parent != nullptr ? parent : QApplication::activeWindow(),
                      QStringLiteral("kelmux GUI"), text, icon, buttons};
  if (recorder())
    return recorder()(call);
  QMessageBox box(call.icon, call.title, call.text, call.buttons, call.parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void set_message_box_recorder(MessageBoxRecorder r) { recorder() = std::move(r); }

void show_file_failure(QWidget* parent, const QString& path, EngineResult code) {
  forget_failure_notes();
  show_message_box(
      parent,
      QStringLiteral("file name: %1\n%2").arg(path, QString::fromLocal8Bit(result_message(code))));
}
