// "Processing...": the progress dialog of a batch. The object is made when
// the batch begins; its window opens at the batch's first phase and shows the
// phase caption, the file, the batch line with its bar and the phase line
// with its bar, and the time elapsed with an estimate of the time left (the
// batch bar counts the running file's share). Cancel, Esc and the close box all ask the engine to
// stop: the cancel request is set, Cancel is disabled and the dialog stays open.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

class CProcessingDlg : public QDialog {
  Q_OBJECT

public:
  explicit CProcessingDlg(int files_total, QWidget* parent = nullptr);

  bool has_window() const { return window_open_; }
  // Fills the fields, clears the cancel request, draws both lines and shows
  // the dialog, application-modal.
  void open_window();

  // Stores the caption; with the window open, shows it and starts the phase
  // line again from an empty text.
  void set_caption(const QString& caption);
  // One more file begun; with the window open, redraws the file and batch lines.
  void start_file(const QString& path);
  // Stores the counts; the phase line is redrawn only when its whole
  // percentage changed.
  void set_phase_counts(std::uint32_t current, std::uint32_t total);

  // Sets the cancel request and disables Cancel; the dialog stays open.
  void cancel();
  // Esc and the close box end up here: they cancel like the button.
  void reject() override;

private:
  void draw_batch_line();
  void draw_batch_bar();
  void reset_phase_line();
  void draw_phase_line();

  QLabel* caption_text_;
  QLabel* file_text_;
  QLabel* batch_text_;
  QProgressBar* batch_bar_;
  QLabel* phase_text_;
  QProgressBar* phase_bar_;
  QLabel* time_text_;
  QElapsedTimer clock_;
  QPushButton* cancel_;

  QString caption_;
  QString file_;
  int files_total_;
  int files_started_ = 0;
  std::uint32_t phase_current_ = 0;
  std::uint32_t phase_total_ = 0;
  int last_percent_ = -1;
  bool window_open_ = false;
};
