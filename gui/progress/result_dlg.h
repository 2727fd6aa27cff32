// "Result": the log of a batch in a read-only fixed-pitch view, with Save
// (into a text file), Copy (to the clipboard; an empty log leaves the
// clipboard alone), "Open Output Folder" (the batch's output folder in the
// desktop's file manager) and Close. The log opens scrolled to its end, where
// the failure that stopped a batch stands, and a line below it says how the
// batch ended.
#pragma once

#include <QDialog>

class QLabel;

class CResultDlg : public QDialog {
  Q_OBJECT

public:
  // output_folder: where the batch wrote its files (empty: the current folder).
  CResultDlg(const QString& log, const QString& output_folder, QWidget* parent = nullptr);

  const QString& log() const { return log_; }
  // The line below the log that says how the batch ended.
  void set_ending(const QString& text);
  void copy_log();
  void open_output_folder();

private:
  QString log_;
  QLabel* ending_;
  QString output_folder_;
};
