/*
 * Sends each box request one of three ways: to the recorder when one is set, else to standard
 * error when headless, else to a modal QMessageBox. The recorder, its answer, the headless flag
 * and the owner window are each one value for the whole process, kept in function-local statics
 * that the setters write. The error helpers only build a request and pass it to show_box.
 */
#include "player/ui/message_boxes.h"

#include "player/formats/player_hooks.h"
#include "player/playback/wave_out.h"
#include "platform/replace_when_done.h"

#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

BoxRecorder& recorder() {
  static BoxRecorder instance;
  return instance;
}

// A QPointer turns null when its widget is destroyed, so an error box requested after the main
// window is gone has no owner instead of a dangling one.
QPointer<QWidget>& owner_window() {
  static QPointer<QWidget> instance;
  return instance;
}

const QString kErrorTitle = QStringLiteral("Error");

bool& headless_flag() {
  static bool instance = false;
  return instance;
}

// "Title: text" on standard error; a box without title shows its text alone.
void print_box(const BoxRequest& request) {
  const QString line = request.title.isEmpty() ? request.text : request.title + ": " + request.text;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

} // namespace

void show_box(const BoxRequest& request) {
  // Tested before the headless mode, so a recorded critical box returns to its caller and does not
  // end the program.
  if (recorder()) {
    recorder()(request);
    return;
  }
  if (headless()) {
    print_box(request);
    if (request.icon == QMessageBox::Critical) {
      // The program ends here: no window may be left to the exit handlers,
      // and no output being written takes its name.
      progress_end();
      replacement_discard_all_pending();
      wave_out_exit(255);
    }
    return;
  }
  QMessageBox box(request.icon, request.title, request.text, QMessageBox::Ok, request.owner);
  box.exec();
}

static bool& recorded_answer() {
  static bool yes = false;
  return yes;
}

bool ask_box(const BoxRequest& request) {
  if (recorder()) {
    recorder()(request);
    return recorded_answer();
  }
  if (headless()) {
    print_box(request);
    return false;
  }
  QMessageBox box(request.icon, request.title, request.text, QMessageBox::Yes | QMessageBox::No,
                  request.owner);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void set_recorded_answer(bool yes) { recorded_answer() = yes; }

void set_box_recorder(BoxRecorder r) { recorder() = std::move(r); }

void set_headless(bool on) { headless_flag() = on; }

bool headless() { return headless_flag(); }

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
  // Unlike show_error_box this passes no owner, even when a main window is set.
  show_box({nullptr, kErrorTitle, message, QMessageBox::Critical});
}
