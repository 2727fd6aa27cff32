// kelmuxw asked to end (SIGTERM, SIGHUP, SIGINT) while a message box waits
// inside a batch: the box closes, the batch ends, the window closes and no
// later box waits for a click. One process per run: a program asked to end
// stays so.
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>

#include <csignal>

#include "gui/main_app.h"
#include "gui/main_sheet.h"
#include "gui/pages/sheet_page.h"
#include "gui/progress/batch_hooks.h"
#include "gui/termination.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/qt_test_main.h"

class TerminationTest : public QObject {
  Q_OBJECT

private slots:
  void signalWhileAnErrorBoxWaitsInABatch() {
    clear_store();
    QApplication::setQuitOnLastWindowClosed(false);
    CMainApp app;
    app.start({});
    close_on_termination_request(app.sheet());
    QVERIFY(QTest::qWaitForWindowExposed(app.sheet()));
    QTabBar* bar = control<QTabWidget>(app.sheet(), "pages")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
    QWidget* info = app.sheet()->page(4);
    type_into(control(info, ctl::kFile), "/nonexistent/a.wav");
    choose_item(control<QComboBox>(info, ctl::kFileType), 2); // "3:Wave": read in a batch

    // The signal comes once the error box is up, from the box's own loop.
    QString box_text;
    bool batch_was_running = false;
    act_when_shown<QMessageBox>([&](QMessageBox* box) {
      box_text = box->text();
      batch_was_running = batch_running();
      ::raise(SIGTERM);
    });
    click(info, ctl::kShow);
    QCOMPARE(box_text, QString("file name: /nonexistent/a.wav\nfile not exist"));
    QVERIFY(batch_was_running);
    QVERIFY(!batch_running());
    QVERIFY(program_ending());
    QCoreApplication::processEvents(); // the close held back for the batch
    QVERIFY(!app.sheet()->isVisible());
    QVERIFY(shown_window<QMessageBox>() == nullptr);
    // No box waits any more.
    QCOMPARE(show_message_box(nullptr, "late"), QMessageBox::NoButton);
  }
};

KELMUX_QTEST_MAIN(TerminationTest)
#include "termination_qtest.moc"
