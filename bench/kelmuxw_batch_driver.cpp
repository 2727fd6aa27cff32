// Benchmark driver: a batch run from a real kelmuxw page on the offscreen
// platform, as a user runs it: the files dropped on the page, the output
// folder typed, Overwrite on, Start clicked; the Result dialog is closed as
// soon as it shows. Prints the seconds from the Start click until the batch
// and its Result dialog are over. Message boxes go to standard error.
//   kelmuxw_batch_bench encode|demux OUTPUT_FOLDER FILE...
// encode: the HEK Encode page with AD-PCM on; demux: the Demux page, all streams.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/app_settings.h"
#include "gui/control_ids.h"
#include "gui/main_sheet.h"
#include "gui/message_box.h"
#include "gui/pages/demux/demux_page.h"
#include "gui/pages/encode/encode_page.h"
#include "gui/progress/result_dlg.h"

namespace {

template <class T> T* control(QWidget* page, const char* name) {
  T* widget = page->findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr)
    qFatal("no control %s", name);
  return widget;
}

// Closes the Result dialog whenever one shows.
void close_result_dialogs(QTimer* timer) {
  QObject::connect(timer, &QTimer::timeout, timer, [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<CResultDlg*>(widget);
          dialog != nullptr && dialog->isVisible())
        dialog->reject();
  });
  timer->start(1);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "demux") != 0)) {
    std::fputs("usage: kelmuxw_batch_bench encode|demux OUTPUT_FOLDER FILE...\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  bool failed = false;
  set_message_box_recorder([&failed](const MessageBoxCall& call) {
    std::fprintf(stderr, "%s\n", qPrintable(call.text));
    failed = true;
    return QMessageBox::Ok;
  });

  AppSettings settings;
  CMainSheet sheet;
  CListPage* page = nullptr;
  if (std::strcmp(argv[1], "encode") == 0)
    page = new CEncodePage(settings);
  else
    page = new CDemuxPage(settings);
  sheet.add_page(page, QStringLiteral("page"));
  sheet.show();
  QStringList files;
  for (int i = 3; i < argc; ++i)
    files << QFile::decodeName(argv[i]);
  page->add_files(files);
  control<QLineEdit>(page, ctl::kOutputFolder)->setText(QFile::decodeName(argv[2]));
  control<QCheckBox>(page, ctl::kOverwrite)->setChecked(true);
  if (std::strcmp(argv[1], "encode") == 0)
    control<QCheckBox>(page, ctl::kAdpcm)->setChecked(true);

  QTimer closer;
  close_result_dialogs(&closer);
  QElapsedTimer clock;
  clock.start();
  control<QPushButton>(page, ctl::kStart)->click();
  std::printf("%.3f\n", static_cast<double>(clock.nsecsElapsed()) / 1e9);
  return failed ? 1 : 0;
}
