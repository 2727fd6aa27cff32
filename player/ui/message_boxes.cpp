#include "player/ui/message_boxes.h"

#include "player/formats/player_hooks.h"

#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

BoxRecorder& recorder() {
  static BoxRecorder instance;
  return instance;
}

QPointer<QWidget>& owner_window() {
  static QPointer<QWidget> instance;
  return instance;
}

const QString kErrorTitle = QStringLiteral("Error");

} // namespace

void show_box(const BoxRequest& request) {
  if (recorder()) {
    recorder()(request);
    return;
  }
  QMessageBox box(request.icon, request.title, request.text, QMessageBox::Ok, request.owner);
  box.exec();
}

void set_box_recorder(BoxRecorder r) { recorder() = std::move(r); }

void set_main_window(QWidget* window) { owner_window() = window; }

QWidget* main_window() { return owner_window(); }

void show_error_box(const char* text) {
  show_box({main_window(), kErrorTitle, QString::fromUtf8(text), QMessageBox::Critical});
}

void report_system_error(const char* text) {
  const int saved = errno; // before anything below can change it
  QString message = QString::fromUtf8(text);
  if (saved != 0)
    message += QStringLiteral("\n\nReason:\n") + QString::fromLocal8Bit(std::strerror(saved));
  show_box({nullptr, kErrorTitle, message, QMessageBox::Critical});
}
