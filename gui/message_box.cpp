/*
 * Puts all message boxes through show_message_box(), which decides between no box, the recorder
 * and a real modal one. The file helpers only compose the text and pass it on.
 */
#include "gui/message_box.h"

#include <QApplication>
#include <QFile>

#include <sys/stat.h>

#include <utility>

#include "engine/failure_note.h"
#include "gui/termination.h"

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
  // Tested before the recorder, so while the program is ending a recorder is not called either.
  // Callers must be ready for NoButton.
  if (program_ending())
    return QMessageBox::NoButton; // nobody is left to answer
  if (recorder())
    return recorder()(call);
  QMessageBox box(call.icon, call.title, call.text, call.buttons, call.parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void set_message_box_recorder(MessageBoxRecorder r) { recorder() = std::move(r); }

void show_file_failure(QWidget* parent, const QString& path, EngineResult code) {
  forget_failure_notes();
  show_file_message(parent, path, QString::fromLocal8Bit(result_message(code)));
}

void show_file_message(QWidget* parent, const QString& path, const QString& message) {
  // Both values go into one arg() call, so a path that itself contains "%2" is shown unchanged.
  show_message_box(parent, QStringLiteral("file name: %1\n%2").arg(path, message));
}

bool refuse_irregular_file(QWidget* parent, const QString& path) {
  struct stat st {};
  // stat() follows symbolic links, so a link to a regular file passes and a link to a folder is
  // refused.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
    return false;
  show_file_message(parent, path, QStringLiteral("not a regular file"));
  return true;
}
