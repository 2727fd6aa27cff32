// The "Info" page: a report on one file. Its data is the path of that file
// (the "File" field, 1000) and the File Type choice (1002); Show (1003) puts
// the report of the file into the read-only fixed-pitch view (1004), and for
// a DUV file its first picture beside it. A Show that fails empties the view,
// so Save (1005) never writes the report of another file. Browse (1001), a
// dropped file and show_file_info_event() ("WM_SHOW_FILE_INFO") fill the
// field and run Show. Once Show has reported a movie, a DUV file or an MPEG
// video file, Play opens the Preview window on it (one at a time; it closes
// with the main window).
#pragma once

#include <QEvent>
#include <QPointer>

#include "gui/pages/sheet_page.h"

class CPreviewWindow;
class DuvPictureView;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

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

  // Show: the report of the file in the field.
  void show_report();
  QString report_text() const;
  // The Preview window Play opened, while it is open.
  CPreviewWindow* preview() const;

protected:
  void customEvent(QEvent* event) override;
  // The first dropped file is shown; the others are left.
  void files_dropped(const QStringList& files) override { show_file(files.first()); }

private:
  // The path goes into the field, then Show runs.
  void show_file(const QString& path);
  void open_preview();

  QString file_path_;
  QString shown_path_; // of the report in view
  int type_index_ = 0;
  QLineEdit* file_;
  QComboBox* file_type_;
  QPlainTextEdit* report_;
  QPushButton* save_;
  QPushButton* play_;
  QPointer<CPreviewWindow> preview_;
  DuvPictureView* picture_;
};
