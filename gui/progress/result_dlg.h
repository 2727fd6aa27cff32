// "Result": the log of a batch in a read-only fixed-pitch view, with Save
// (into a text file), Copy (to the clipboard; an empty log leaves the
// clipboard alone) and Close.
#pragma once

#include <QDialog>

class CResultDlg : public QDialog {
  Q_OBJECT

public:
  explicit CResultDlg(const QString& log, QWidget* parent = nullptr);

  const QString& log() const { return log_; }
  void copy_log();

private:
  QString log_;
};
