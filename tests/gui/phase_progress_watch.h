// Acts from inside the engine's own progress reports: each time the progress
// dialog of a batch moves its phase bar, the action sees the dialog and the
// bar's percentage. A test presses Cancel from there at the point of the
// batch it chooses, however fast the machine runs the files.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QProgressBar>

#include <functional>
#include <utility>

#include "gui/control_ids.h"
#include "gui/progress/processing_dlg.h"

class PhaseProgressWatch : public QObject {
public:
  using Action = std::function<void(CProcessingDlg* dialog, int percent)>;

  explicit PhaseProgressWatch(Action action) : action_(std::move(action)) {
    qApp->installEventFilter(this);
  }
  ~PhaseProgressWatch() override { qApp->removeEventFilter(this); }
  PhaseProgressWatch(const PhaseProgressWatch&) = delete;
  PhaseProgressWatch& operator=(const PhaseProgressWatch&) = delete;

protected:
  // A batch's dialog shows at its first phase, before any progress of it.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* dialog = event->type() == QEvent::Show ? qobject_cast<CProcessingDlg*>(object) : nullptr;
    if (dialog == nullptr || dialog->property(kWatched).toBool())
      return false;
    dialog->setProperty(kWatched, true);
    auto* bar = dialog->findChild<QProgressBar*>(ctl::kPhaseBar);
    connect(bar, &QProgressBar::valueChanged, this,
            [this, dialog](int percent) { action_(dialog, percent); });
    return false;
  }

private:
  static constexpr const char* kWatched = "phaseProgressWatched";
  Action action_;
};
