// The player's error boxes and its progress window, as the formats and
// conversion code call them through the player hooks.
#include "player/formats/player_hooks.h"
#include "player/ui/control_ids.h"
#include "player/ui/progress_window.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/ui_test_support.h"

#include <QLabel>
#include <QProgressBar>

#include <cerrno>
#include <fcntl.h>

namespace {

// Matches by object name whether the window is visible or hidden, so a null result means that no
// such window exists any more, not merely that it was hidden.
QWidget* progress_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QStringLiteral("dlgProgress"))
      return widget;
  return nullptr;
}

} // namespace

class MessageBoxesTest : public QObject {
  Q_OBJECT

private slots:
  void error_box_is_owned_by_the_main_window() {
    BoxLog log;
    QWidget main;
    set_main_window(&main);
    show_error_box("Unable to read input file.");
    // Cleared before the checks, because a failing QCOMPARE returns at once and would leave the
    // hooks pointing at a widget that dies with this function.
    set_main_window(nullptr);
    QCOMPARE(log.boxes.size(), std::size_t{1});
    QCOMPARE(log.boxes[0].owner, &main);
    QCOMPARE(log.boxes[0].title, QStringLiteral("Error"));
    QCOMPARE(log.boxes[0].text, QStringLiteral("Unable to read input file."));
    QCOMPARE(log.boxes[0].icon, QMessageBox::Critical);
  }

  void system_error_adds_the_reason_of_the_failed_call() {
    BoxLog log;
    QWidget main;
    set_main_window(&main);
    // The failed open leaves ENOENT in errno, and the next call turns that into its reason text.
    QCOMPARE(::open("/nonexistent/wavory.lom", O_RDONLY), -1);
    report_system_error("Unable to open input file.");
    errno = EACCES;
    report_system_error("Unable to create output file.");
    // With errno at 0 there is no reason to give, so the third text ends without the blank line
    // and the "Reason:" part.
    errno = 0;
    report_system_error("Unable to create progress window");
    set_main_window(nullptr);
    QCOMPARE(log.take_texts(),
             (QStringList{"Unable to open input file.\n\nReason:\nNo such file or directory",
                          "Unable to create output file.\n\nReason:\nPermission denied",
                          "Unable to create progress window"}));
  }

  void system_error_box_has_no_owner() {
    BoxLog log;
    QWidget main;
    set_main_window(&main);
    report_system_error("Unable to register main window");
    set_main_window(nullptr);
    // The owner is null although a main window is set, unlike the box of show_error_box. The call
    // to at() throws if no box was recorded, so the plain indexing below is within bounds.
    QVERIFY(log.boxes.at(0).owner == nullptr);
    QCOMPARE(log.boxes[0].title, QStringLiteral("Error"));
    QCOMPARE(log.boxes[0].icon, QMessageBox::Critical);
  }

  void progress_window_shows_caption_and_percent() {
    QWidget main;
    main.resize(600, 400);
    main.show();
    set_main_window(&main);
    progress_begin("Converting File...");
    QWidget* window = progress_window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->findChild<QLabel*>(kProgressCaptionId)->text(),
             QStringLiteral("Converting File..."));
    auto* bar = window->findChild<QProgressBar*>(kProgressBarId);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    progress_set(42);
    QCOMPARE(bar->value(), 42);
    save_screenshot(window, "wavory_progress");
    // QProgressBar ignores a value outside its range and would stay at 42, so reaching 100 shows
    // that the value is clamped before the bar gets it.
    progress_set(250);
    QCOMPARE(bar->value(), 100);
    progress_end();
    // No event loop runs in between, so the window must be destroyed within progress_end itself.
    // From here on, window and bar dangle.
    QVERIFY(progress_window() == nullptr);
    progress_set(10); // no window: nothing happens
    progress_end();
    set_main_window(nullptr);
  }

  void a_second_begin_replaces_the_window() {
    progress_begin("Scanning...");
    progress_set(50);
    progress_begin("Converting File...");
    // Counted by hand because progress_window() stops at the first match and would hide a leftover
    // window.
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      windows += widget->objectName() == QStringLiteral("dlgProgress") ? 1 : 0;
    QCOMPARE(windows, 1);
    // The new bar starts at 0 and does not take over the 50 of the replaced one.
    QCOMPARE(progress_window()->findChild<QProgressBar*>(kProgressBarId)->value(), 0);
    progress_end();
  }
};

KELMUX_QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_qtest.moc"
