// Helpers of the work pages' window tests: a page inside a main sheet (the
// batch's host), driven as a user drives it (files dropped or added, the
// output folder typed, Start clicked, the Result dialog read and closed), and
// folders of outputs compared with what kelmux writes.
#pragma once

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include <string>
#include <vector>

#include "gui/app_settings.h"
#include "gui/main_sheet.h"
#include "gui/progress/result_dlg.h"
#include "tests/gui/dialog_test_support.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/files.h"

// QCOMPARE for long texts (logs, reports): both are shown whole on a mismatch.
#define COMPARE_TEXT(actual, expected)                                                             \
  do {                                                                                             \
    const QString actual_text = (actual);                                                          \
    const QString expected_text = (expected);                                                      \
    QVERIFY2(actual_text == expected_text,                                                         \
             qPrintable("\n" + actual_text + "\n--- expected:\n" + expected_text));                \
  } while (false)

inline QString q(const std::string& text) { return QString::fromStdString(text); }

inline QStringList q(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts)
    list << q(text);
  return list;
}

// Drags the paths from the desktop onto the widget and drops them; false when
// the widget refused the drag.
inline bool drop_files(QWidget* target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths)
    urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted())
    return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return true;
}

// Every entry of the page's file list from the top.
inline QStringList list_entries(QWidget* page) {
  auto* list = control<QListWidget>(page, "ctl1012");
  QStringList entries;
  for (int i = 0; i < list->count(); ++i)
    entries << list->item(i)->text();
  return entries;
}

template <class Page> class PageHarness {
public:
  PageHarness() : page_(new Page(settings_)) {
    sheet_.add_page(page_, QStringLiteral("Page"));
    sheet_.show();
    if (!QTest::qWaitForWindowExposed(&sheet_))
      qFatal("the sheet does not show");
  }

  Page* page() const { return page_; }
  CMainSheet& sheet() { return sheet_; }
  AppSettings& settings() { return settings_; }

  // Types the output folder and sets Overwrite as a user does.
  void set_output(const std::string& folder, bool overwrite) {
    type_into(control(page_, "ctl1017"), q(folder));
    auto* box = control<QCheckBox>(page_, "ctl1019");
    if (box->isChecked() != overwrite)
      click_check_box(box);
  }

  bool drop(const std::vector<std::string>& paths) { return drop_files(page_, q(paths)); }

  // Clicks Start and returns the Result dialog's log (the dialog is closed at
  // once), or a null text when no Result dialog showed.
  QString start() {
    QString log;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
      if (CResultDlg* dialog = shown_window<CResultDlg>()) {
        log = control<QPlainTextEdit>(dialog, "ctl1038")->toPlainText();
        if (log.isNull())
          log = QStringLiteral("");
        dialog->reject();
      }
    });
    watcher.start();
    QTest::mouseClick(control<QPushButton>(page_, "ctl1003"), Qt::LeftButton);
    return log;
  }

  MessageRecorder boxes;

private:
  AppSettings settings_;
  CMainSheet sheet_;
  Page* page_;
};

// The outputs of a page's batch are those of the kelmux commands: the same
// file names in both folders, each byte-identical.
inline void expect_same_files(const ScratchDir& ours, const ScratchDir& reference) {
  const std::vector<std::string> names = reference.list();
  QCOMPARE(q(ours.list()), q(names));
  QVERIFY(!names.empty());
  for (const std::string& name : names)
    QVERIFY2(read_bytes(ours.file(name)) == read_bytes(reference.file(name)), name.c_str());
}
