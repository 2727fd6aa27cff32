// The GUI's batch hooks, its ProgressSink and its show_error. They share one
// state: the host window and the progress dialog of the running batch.
#include <QCoreApplication>
#include <QString>

#include <ctime>
#include <memory>
#include <string_view>

#include "engine/error_text.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"
#include "gui/message_box.h"
#include "gui/progress/batch_hooks.h"
#include "gui/progress/batch_state.h"
#include "gui/progress/processing_dlg.h"
#include "gui/progress/result_dlg.h"
#include "gui/termination.h"

namespace {

// The engine reports every few hundred bytes on some paths; pending events
// are dispatched at most this often (the percentage rule decides redraws).
constexpr std::int64_t kDispatchIntervalMs = 30;

// A clock cheap enough to read at every progress call (a few nanoseconds);
// its steps of a few milliseconds do not matter at that interval.
std::int64_t coarse_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct BatchState {
  BatchHost* host = nullptr;
  std::unique_ptr<CProcessingDlg> dialog;
  bool running = false;
  std::int64_t last_dispatch_ms = 0;
};

BatchState& state() {
  static BatchState s;
  return s;
}

QWidget* host_window() {
  BatchState& s = state();
  return s.host != nullptr ? s.host->batch_window() : nullptr;
}

// The open progress window, or null before the batch's first phase.
CProcessingDlg* open_dialog() {
  CProcessingDlg* dialog = state().dialog.get();
  return dialog != nullptr && dialog->has_window() ? dialog : nullptr;
}

QString engine_text(const char* text) { return QString::fromLocal8Bit(text); }

void dispatch_events() {
  QCoreApplication::processEvents();
  state().last_dispatch_ms = coarse_milliseconds();
}

void open_progress_window(CProcessingDlg& dialog) {
  BatchState& s = state();
  if (s.host != nullptr)
    s.host->set_contents_enabled(false);
  dialog.open_window();
  dispatch_events();
}

} // namespace

void set_batch_host(BatchHost* host) {
  BatchState& s = state();
  s.dialog.reset(); // it stands over the old host's window
  s.host = host;
}

void begin_batch(int file_count) {
  BatchState& s = state();
  result_log().clear();
  s.dialog.reset();
  // A Cancel that came after the last poll of the previous batch is no
  // request for this one.
  cancel_request().clear();
  s.dialog = std::make_unique<CProcessingDlg>(file_count, host_window());
  s.running = true;
}

bool next_batch_file(const char* path) {
  if (cancel_request().take()) {
    report_result(ERR_ABORTED);
    return false;
  }
  print_message(path);
  if (CProcessingDlg* dialog = state().dialog.get())
    dialog->start_file(engine_text(path));
  return true;
}

void end_batch() {
  BatchState& s = state();
  s.dialog.reset();
  s.running = false;
  if (s.host == nullptr)
    return;
  s.host->set_contents_enabled(true);
  QWidget* window = s.host->batch_window();
  window->raise();
  window->activateWindow();
  s.host->batch_ended();
}

void show_result_log(const QString& ending) {
  if (program_ending())
    return;
  CResultDlg dialog(QString::fromLocal8Bit(result_log().text()),
                    QString::fromLocal8Bit(output_directory().c_str()), host_window());
  dialog.set_ending(ending);
  dialog.exec();
}

bool batch_running() { return state().running; }

void cancel_batch() {
  if (CProcessingDlg* dialog = open_dialog())
    dialog->cancel();
  else
    cancel_request().set();
}

CProcessingDlg* processing_dialog() { return state().dialog.get(); }

bool run_file_batch(const std::vector<std::string>& paths,
                    const std::function<bool(const char* path)>& per_file) {
  begin_batch(static_cast<int>(paths.size()));
  bool all_done = true;
  for (const std::string& path : paths) {
    if (!next_batch_file(path.c_str()) || !per_file(path.c_str())) {
      all_done = false;
      break;
    }
  }
  end_batch();
  return all_done;
}

void begin_phase(const char* caption) {
  print_message(caption);
  CProcessingDlg* dialog = state().dialog.get();
  if (dialog == nullptr)
    return;
  dialog->set_caption(engine_text(caption));
  if (!dialog->has_window())
    open_progress_window(*dialog);
}

void show_progress(std::uint32_t current, std::uint32_t total) {
  CProcessingDlg* dialog = state().dialog.get();
  if (dialog == nullptr)
    return;
  dialog->set_phase_counts(current, total);
  // Before the window opens the main window still takes input: nothing is
  // dispatched then.
  if (dialog->has_window() &&
      coarse_milliseconds() - state().last_dispatch_ms >= kDispatchIntervalMs)
    dispatch_events();
}

void end_phase() {}

EngineResult poll_abort() { return cancel_request().take() ? ERR_ABORTED : 0; }

int is_verbose() { return 1; }

void print_message(const char* text) { result_log().append_line(text); }

// The box shows every pending line: the file's name stands above the
// engine's message, as in the log. "operation aborted" follows the user's own
// Cancel (nothing else asks the engine to stop here): it is news, no warning.
void show_error(const char* text) {
  error_text_append_line(text);
  const std::string lines = error_text_take();
  CProcessingDlg* dialog = open_dialog();
  const bool aborted = std::string_view(text) == result_message(ERR_ABORTED);
  show_message_box(dialog != nullptr ? static_cast<QWidget*>(dialog) : host_window(),
                   engine_text(lines.c_str()).trimmed(),
                   aborted ? QMessageBox::Information : QMessageBox::Warning);
  print_message(lines.c_str());
}
