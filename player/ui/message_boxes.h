// Every message box of Wavory goes through show_box: the error boxes of the
// player hooks, the framework's field errors and the program's own notices.
// Tests install a recorder in place of the modal box, so none waits on a
// modal loop. A program without a display (the offscreen platform) prints
// its boxes on standard error instead, and an error box ends it.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

struct BoxRequest {
  QWidget* owner = nullptr; // none: a box of its own
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::Critical;
};

// Shows a modal box with an OK button and returns when it is closed, or hands
// the request to the recorder when one is set. Without a display the title
// and text go to standard error; after an error box (the critical icon) the
// program ends there with status 255, since nobody could close the box.
void show_box(const BoxRequest& request);

// Whether the program runs without a display (set once at start).
void set_headless(bool headless);
bool headless();

// A question with Yes and No (No the default); true for Yes. A recorder
// gets the request and its answer is the one set with set_recorded_answer;
// without a display the question is printed and answered No.
bool ask_box(const BoxRequest& request);

// With a recorder set, every box goes to it instead; an empty function
// restores the real boxes.
using BoxRecorder = std::function<void(const BoxRequest&)>;
void set_box_recorder(BoxRecorder recorder);
// What a recorded question is answered (No until set).
void set_recorded_answer(bool yes);

// The window that owns show_error_box's boxes and the progress window
// (the main window); none until the program sets one.
void set_main_window(QWidget* window);
QWidget* main_window();
