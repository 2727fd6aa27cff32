/*
 * Keeps one progress window in a function-level static and drives it from three free functions:
 * progress_begin creates, places and shows it, progress_set moves the bar and progress_end
 * destroys it. The work being measured holds up the event loop, so begin and set process events
 * themselves to get the window painted.
 */
#include "player/ui/progress_window.h"

#include "player/ui/control_ids.h"

#include "player/formats/player_hooks.h"
#include "player/ui/message_boxes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>

ProgressWindow::ProgressWindow(const QString& caption)
    : QFrame(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("dlgProgress"));
  setFrameStyle(QFrame::Box | QFrame::Raised);
  setLineWidth(1);
  caption_ = new QLabel(caption, this);
  caption_->setObjectName(QString::fromLatin1(kProgressCaptionId));
  caption_->setAlignment(Qt::AlignCenter);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QString::fromLatin1(kProgressBarId));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption_);
  layout->addWidget(bar_);
  setMinimumWidth(caption_->fontMetrics().averageCharWidth() * 45);
}

void ProgressWindow::set_percent(int percent) { bar_->setValue(std::clamp(percent, 0, 100)); }

namespace {

std::unique_ptr<ProgressWindow>& current() {
  static std::unique_ptr<ProgressWindow> instance;
  return instance;
}

// Paints what changed without taking any input: the work runs on the window
// thread and nothing may click into the windows meanwhile.
void repaint_now() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Stacks the window above its owner and centres it there (or on the screen).
void place_over(QWidget& window, QWidget* owner) {
  // Sized first, since the centring below uses the resulting frame.
  window.adjustSize();
  QRect area = window.screen()->availableGeometry();
  if (owner != nullptr) {
    QWidget* top = owner->window();
    // winId() forces the native windows into being; before that windowHandle() can be null and
    // there would be nothing to link.
    window.winId();
    top->winId();
    window.windowHandle()->setTransientParent(top->windowHandle());
    area = top->frameGeometry();
  }
  QRect frame = window.frameGeometry();
  frame.moveCenter(area.center());
  window.move(frame.topLeft());
}

} // namespace

void progress_begin(const char* caption) {
  // A second begin without an end replaces the earlier window, which this assignment destroys.
  current() = std::make_unique<ProgressWindow>(QString::fromUtf8(caption));
  place_over(*current(), main_window());
  current()->show();
  repaint_now();
}

void progress_set(int percent) {
  // Before a begin or after the end, the report is dropped.
  if (!current())
    return;
  current()->set_percent(percent);
  repaint_now();
}

// Does nothing when no window exists, which lets ~WavoryProgram call it unconditionally.
void progress_end() { current().reset(); }
