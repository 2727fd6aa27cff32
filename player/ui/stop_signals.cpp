#include "player/ui/stop_signals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "player/formats/conversion.h"

namespace {

// The handler cancels a conversion and writes a byte; the event loop reads it.
int request_pipe[2] = {-1, -1};

extern "C" void on_stop_signal(int) {
  conversion_request_cancel();
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(request_pipe[0], &byte, 1);
}

} // namespace

void close_on_stop_signals(QWidget* window) {
  if (request_pipe[0] < 0 &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request_pipe) != 0)
    return;
  ::fcntl(request_pipe[0], F_SETFL, O_NONBLOCK); // a burst of signals never blocks the handler
  auto* notifier = new QSocketNotifier(request_pipe[1], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
    char byte = 0;
    [[maybe_unused]] ssize_t n = ::read(request_pipe[1], &byte, 1);
    // A conversion sees the request at its next block; its end closes the window.
    if (!conversion_running())
      window->close();
  });
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      ::sigaction(number, &action, nullptr);
  }
}
