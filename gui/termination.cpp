#include "gui/termination.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "gui/progress/batch_hooks.h"
#include "gui/progress/processing_dlg.h"

namespace {

// The handler only writes a byte; the event loop reads it.
int request_pipe[2] = {-1, -1};
bool ending = false;

void on_signal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(request_pipe[0], &byte, 1);
}

} // namespace

bool program_ending() { return ending; }

void end_program(QWidget* window) {
  ending = true;
  if (batch_running())
    cancel_batch();
  // Each box or dialog leaves its own event loop once this handler returns;
  // the progress dialog goes with its batch.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible() && !qobject_cast<CProcessingDlg*>(dialog))
      dialog->done(QDialog::Rejected);
  }
  window->close();
}

void close_on_termination_request(QWidget* window) {
  if (request_pipe[0] < 0 &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request_pipe) != 0)
    return;
  // A burst of signals must never block the handler.
  ::fcntl(request_pipe[0], F_SETFL, O_NONBLOCK);
  auto* notifier = new QSocketNotifier(request_pipe[1], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
    char byte = 0;
    [[maybe_unused]] ssize_t n = ::read(request_pipe[1], &byte, 1);
    end_program(window);
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT})
    ::sigaction(signal, &action, nullptr);
}
