// The hooks a page calls around the files of a batch, and the main window's
// side of them. Everything runs on the window thread: the engine works inside
// the page's handler and the GUI's progress hook dispatches pending events,
// so Cancel and repainting work.
//
//   begin_batch(n); for each file: next_batch_file(path) (stop when false),
//   the file's operation (stop when it failed); end_batch(); show_result_log().
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;
class CProcessingDlg;

// The main window as the batch sees it.
class BatchHost {
public:
  virtual ~BatchHost() = default;
  // The window the batch's dialogs stand over.
  virtual QWidget* batch_window() = 0;
  // The window's contents take no input from the batch's first phase until
  // its end (the window itself stays enabled, or its dialogs would be too).
  virtual void set_contents_enabled(bool enabled) = 0;
  // The batch has ended: a close held back meanwhile may go on.
  virtual void batch_ended() = 0;
};

// The host of the batches to come; null for none.
void set_batch_host(BatchHost* host);

// Empties the result log and makes a new progress dialog object for n files
// (its window opens at the first phase).
void begin_batch(int file_count);
// Logs the path and counts the file. False when a Cancel came after the last
// abort poll of the previous file: "operation aborted" is reported and the
// batch must end before this file is touched.
bool next_batch_file(const char* path);
// Destroys the progress dialog and gives the main window back its input.
void end_batch();
// The Result dialog on the batch's log, until it is closed; ending (how the
// batch ended) stands below the log.
void show_result_log(const QString& ending = QString());

// From begin_batch to end_batch.
bool batch_running();
// Cancel as if pressed in the progress dialog (a close of the main window
// while busy ends up here).
void cancel_batch();
// The progress dialog of the running batch, or null.
CProcessingDlg* processing_dialog();

// begin_batch, then per_file on each path in order until one fails (or the
// batch is cancelled between files), then end_batch. True when all succeeded.
bool run_file_batch(const std::vector<std::string>& paths,
                    const std::function<bool(const char* path)>& per_file);
