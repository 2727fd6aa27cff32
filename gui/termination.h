// The desktop session (or kill, or Ctrl+C in a terminal) asks a program to end
// with SIGTERM, SIGHUP or SIGINT. kelmuxw then ends from whatever it is doing:
// a running batch is cancelled as by Cancel, every open message box and
// dialog is closed, and the main window closes as the close box does, so the
// page is committed and the settings are stored. From then on no new box
// waits for a click.
#pragma once

class QWidget;

// Installs the handlers; a request reaches window once the event loop (or the
// loop of any modal box or dialog) runs.
void close_on_termination_request(QWidget* window);

// What a request does: cancel, close every box and dialog, close window.
void end_program(QWidget* window);

// True once the program was asked to end: message boxes are no longer shown,
// nor the Result dialog.
bool program_ending();
