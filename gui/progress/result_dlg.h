// "Result": the log of a batch in a read-only fixed-pitch view, with Save
// (into a text file), Copy (to the clipboard; an empty log leaves the
// clipboard alone), "Open Output Folder" (the batch's output folder in the
// desktop's file manager) and Close.
#pragma once

#include <QDialog>

class CResultDlg : public QDialog {
  Q_OBJECT

public:
  // output_folder: where the batch wrote its files (empty: the current folder).
  CResultDlg(const QString& log, const QString& output_folder, QWidget* parent = nullptr);

  const QString& log() const { return log_; }
  void copy_log();
  void open_output_folder();

private:
  QString log_;
  QString output_folder_;
};
