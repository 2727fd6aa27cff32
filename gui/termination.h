// The desktop session (or kill, or Ctrl+C in a terminal) asks a program to end
// with SIGTERM, SIGHUP or SIGINT. kelmuxw then closes its main window as the
// close box does, so the page is committed and the settings are stored.
#pragma once

class QWidget;

// Installs the handlers; a request is delivered to window as a close once the
// event loop runs.
void close_on_termination_request(QWidget* window);
