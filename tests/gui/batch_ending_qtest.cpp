// How a batch tells its progress and its end: the batch bar of a one-file
// batch follows the file, the time line gives the elapsed time and an
// estimate of what is left, and the Result dialog opens at the end of its log
// with a line below it saying how the batch ended.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>

#include "engine/progress_sink.h"
#include "gui/main_sheet.h"
#include "gui/pages/encode/encode_page.h"
#include "gui/progress/batch_hooks.h"
#include "gui/progress/processing_dlg.h"
#include "gui/progress/progress_lines.h"
#include "gui/progress/result_dlg.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/qt_test_main.h"

// Checks batch progress at several depths. Slots with a _data partner run once per table row: two
// compare the plain functions time_text and batch_done with known answers, one runs a page's batch
// with and without a missing file. Another calls the batch hooks itself, in the order begin_batch,
// next_batch_file, begin_phase, show_progress, end_batch, and reads the progress dialog between
// the calls. The last builds a CResultDlg directly.
class BatchEndingTest : public QObject {
  Q_OBJECT

private slots:
  void timeText_data() {
    QTest::addColumn<qint64>("elapsed_ms");
    QTest::addColumn<double>("done");
    QTest::addColumn<QString>("text");
    // 4500 ms reads 0:04, so part seconds are cut off, not rounded. With nothing done there is no
    // rate to estimate from, and the text stops after the elapsed time.
    QTest::newRow("nothing done yet") << qint64(4500) << 0.0 << "0:04 elapsed";
    // 10 s for a quarter means 40 s in all, so 30 s are left: elapsed * (1 - done) / done.
    QTest::newRow("a quarter") << qint64(10000) << 0.25 << "0:10 elapsed, about 0:30 left";
    QTest::newRow("half of two minutes") << qint64(65000) << 0.5 << "1:05 elapsed, about 1:05 left";
    // From one hour on the minutes take two digits: 3600 s is 1:00:00, while 65 s above is 1:05.
    QTest::newRow("hours") << qint64(3600000) << 0.5 << "1:00:00 elapsed, about 1:00:00 left";
    QTest::newRow("all done") << qint64(7000) << 1.0 << "0:07 elapsed";
  }
  void timeText() {
    QFETCH(qint64, elapsed_ms);
    QFETCH(double, done);
    QFETCH(QString, text);
    QCOMPARE(time_text(elapsed_ms, done), text);
  }

  void batchDone_data() {
    QTest::addColumn<int>("started");
    QTest::addColumn<int>("total");
    QTest::addColumn<uint>("current");
    QTest::addColumn<uint>("phase_total");
    QTest::addColumn<double>("done");
    QTest::newRow("one file, half way") << 1 << 1 << 50u << 100u << 0.5;
    // One finished file of four gives 0.25; a phase total of 0 adds nothing and must not be
    // divided by.
    QTest::newRow("second of four, no phase") << 2 << 4 << 0u << 0u << 0.25;
    // (1 finished + 3/4 of the second) / 2 = 0.875.
    QTest::newRow("last of two, three quarters") << 2 << 2 << 3u << 4u << 0.875;
    // With no file started, the count of finished files must not become -1.
    QTest::newRow("before any file") << 0 << 3 << 0u << 0u << 0.0;
  }
  void batchDone() {
    QFETCH(int, started);
    QFETCH(int, total);
    QFETCH(uint, current);
    QFETCH(uint, phase_total);
    QFETCH(double, done);
    QCOMPARE(batch_done(started, total, current, phase_total), done);
  }

  // The bar of a one-file batch follows its phase; the text keeps 1/1 (0 %).
  void oneFileBatchBarFollowsTheFile() {
    CMainSheet sheet;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    begin_batch(1);
    QVERIFY(next_batch_file("/in/a.wav"));
    begin_phase("working...");
    CProcessingDlg* dialog = processing_dialog();
    QVERIFY(dialog != nullptr && dialog->isVisible());
    auto* bar = control<QProgressBar>(dialog, ctl::kBatchBar);
    QCOMPARE(bar->value(), 0);
    show_progress(40, 100);
    QCOMPARE(bar->value(), 40);
    QCOMPARE(control<QLabel>(dialog, ctl::kBatchLine)->text(), QString("1/1 (0 %)"));
    QVERIFY(control<QLabel>(dialog, "batchTime")->text().contains("elapsed"));
    // A second phase starting from 0 does not take the bar back.
    begin_phase("more work...");
    // 10 of 100 is below the 40 already shown, so the bar holds at 40.
    show_progress(10, 100);
    QCOMPARE(bar->value(), 40);
    end_batch();
  }

  // A page's batch names how it ended below the log.
  void pageBatchSaysHowItEnded_data() {
    QTest::addColumn<bool>("second_missing");
    QTest::newRow("all done") << false;
    QTest::newRow("stopped") << true;
  }
  void pageBatchSaysHowItEnded() {
    QFETCH(bool, second_missing);
    ScratchDir in;
    ScratchDir out;
    for (const char* name : {"a.wav", "b.wav"})
      std::filesystem::copy_file(media("plain_16k_stereo.wav"), in.file(name));
    PageHarness<CEncodePage> h;
    QVERIFY(h.drop({in.file("a.wav"), in.file("b.wav")}));
    // Removed after the drop, so the page has already taken it and the failure comes while the
    // batch runs.
    if (second_missing)
      std::filesystem::remove(in.file("b.wav"));
    h.set_output(out.path(), false);
    QString ending;
    // Set up before the click: the dialog is shown and answered while click() is still running, so
    // ending is filled by the time it is compared.
    act_when_shown<CResultDlg>([&ending](CResultDlg* dialog) {
      ending = control<QLabel>(dialog, "batchEnding")->text();
      dialog->reject();
    });
    click(h.page(), ctl::kStart);
    QCOMPARE(ending, second_missing ? q("batch stopped at file 2 of 2: " + in.file("b.wav") +
                                        " (1 done, outputs in " + out.path() + ")")
                                    : q("batch done: 2 of 2 files, outputs in " + out.path()));
  }

  void resultDialogOpensAtTheEndOfItsLog() {
    QString log;
    for (int i = 0; i < 200; ++i)
      log += QString("line %1\n").arg(i);
    log += "file name: /in/b.wav\nfile not exist\n";
    CResultDlg dialog(log, "/out");
    dialog.set_ending("batch stopped at file 2 of 3: /in/b.wav (1 done, outputs in /out)");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QScrollBar* scroll = control<QPlainTextEdit>(&dialog, ctl::kResultLog)->verticalScrollBar();
    // With no scroll range, value and maximum would both be 0 and the next check would pass
    // without showing anything.
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    QCOMPARE(control<QLabel>(&dialog, "batchEnding")->text(),
             QString("batch stopped at file 2 of 3: /in/b.wav (1 done, outputs in /out)"));
  }
};

KELMUX_QTEST_MAIN(BatchEndingTest)
#include "batch_ending_qtest.moc"
