// The desktop session (or kill, or Ctrl+C in a terminal) asks Wavory to end
// with SIGINT, SIGTERM or SIGHUP. A conversion running is cancelled at its
// next block (its output takes no name) and the window then closes; otherwise
// the window closes at once, as Exit does, which stops playback.
#pragma once

class QWidget;

// Installs the handlers; window is closed once the event loop runs and no
// conversion is running (a cancelled conversion closes it when it ends).
void close_on_stop_signals(QWidget* window);
