// The "Info" page of the main sheet: a report on one file. Its data is the
// path of that file, shown in the "File" field (1000). The event
// show_file_info_event() ("WM_SHOW_FILE_INFO") puts the path of the page's
// data into the field once the event loop runs.
#pragma once

#include <QEvent>

#include "gui/pages/sheet_page.h"

class QLineEdit;

class CInfoPage : public CSheetPage {
  Q_OBJECT

public:
  explicit CInfoPage(AppSettings& settings, QWidget* parent = nullptr);

  // Registered once per process, so every window gets the same number.
  static QEvent::Type show_file_info_event();

  const QString& file_path() const { return file_path_; }
  void set_file_path(const QString& path) { file_path_ = path; }

  void enter() override;
  bool commit() override;

protected:
  void customEvent(QEvent* event) override;

private:
  QString file_path_;
  QLineEdit* file_;
};
