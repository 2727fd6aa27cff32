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

#include <filesystem>
#include <string>
#include <vector>

#include "gui/app_settings.h"
#include "gui/main_sheet.h"
#include "gui/progress/result_dlg.h"
#include "tests/gui/dialog_test_support.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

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
  auto* list = control<QListWidget>(page, ctl::kFileList);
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
    type_into(control(page_, ctl::kOutputFolder), q(folder));
    auto* box = control<QCheckBox>(page_, ctl::kOverwrite);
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
        log = control<QPlainTextEdit>(dialog, ctl::kResultLog)->toPlainText();
        if (log.isNull())
          log = QStringLiteral("");
        dialog->reject();
      }
    });
    watcher.start();
    QTest::mouseClick(control<QPushButton>(page_, ctl::kStart), Qt::LeftButton);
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

// The names of the temporary folder's entries (the tests' scratch folders
// among them).
inline QStringList temporary_entries() {
  QStringList names;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(std::getenv("TMPDIR")))
    names << q(entry.path().filename().string());
  names.sort();
  return names;
}

inline std::string media(const char* name) { return std::string(KELMUX_MEDIA_DIR) + "/" + name; }

// Runs each kelmux command, then kelmux m on the mux script written into
// folder as name.mux: the path of the movie name.zms, or an empty text
// (after a warning) when kelmux failed.
inline std::string mux_movie(const std::string& folder,
                             const std::vector<std::vector<std::string>>& steps,
                             const std::string& name, const std::string& script) {
  for (const std::vector<std::string>& step : steps)
    if (const ProcessResult r = run_kelmux(step); r.status != 0) {
      qWarning("kelmux failed: %s", r.err.c_str());
      return {};
    }
  write_text(folder + "/" + name + ".mux", script);
  const ProcessResult r = run_kelmux({"m", "-o", name + ".mux"}, folder);
  if (r.status != 0) {
    qWarning("kelmux m failed: %s", r.err.c_str());
    return {};
  }
  return folder + "/" + name + ".zms";
}

// A program stream of every kind the multiplexer carries, written by kelmux
// into folder as movie.zms from media made by ffmpeg and sox: MPEG video 0,
// DUV 2 (that video converted), ADPCM 1, PCM 0 and data 3. Its path, or an
// empty text (after a failed check) when kelmux failed.
inline std::string make_movie(const std::string& folder) {
  const std::string video = media("intra_176x144.m2v");
  return mux_movie(folder,
                   {{"c", "-o", video, folder + "/intra.duv"},
                    {"e", "-o", "-a", media("sine_48k_stereo.wav"), folder + "/adpcm.ads"},
                    {"e", "-o", media("sine_22k_mono.aiff"), folder + "/pcm.ads"}},
                   "movie",
                   "zms\n"
                   "stream video:0\n input \"" +
                       video +
                       "\"\nend\n"
                       "stream duv:2\n input \"intra.duv\"\n rate 100000\nend\n"
                       "stream adpcm:1\n input \"adpcm.ads\"\nend\n"
                       "stream pcm:0\n input \"pcm.ads\"\nend\n"
                       "stream data:3\n input \"" +
                       media("mux_data.bin") +
                       "\"\n rate 100000\nend\n"
                       "end\n");
}
