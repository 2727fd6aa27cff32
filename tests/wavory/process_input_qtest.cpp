// While Process! converts, the window thread repaints and runs its timers
// but takes no input: a click the display delivers mid-conversion (queued
// as the platform queues real input) reaches the window only once the
// conversion has returned.
#include "player/ui/main_window.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/main_window_support.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

namespace {

QWidget* progress_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QStringLiteral("dlgProgress") && widget->isVisible())
      return widget;
  return nullptr;
}

// Counts the mouse presses a widget receives.
class PressCounter : public QObject {
public:
  int presses = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
    return false;
  }
};

} // namespace

class ProcessInputTest : public QObject {
  Q_OBJECT

private slots:
  void click_during_conversion_waits_until_it_returns() {
    ScratchDir dir;
    // Twenty seconds of mono 11025 Hz: twenty blocks, twenty progress steps.
    write_bytes(dir.file("long.wav"), ramp_wav(20, 11025, 1));
    WindowUnderTest w;
    QVERIFY(w.show());
    MainWindow& window = w.window;
    QVERIFY(window.open_input(dir.file("long.wav"), "long.wav"));
    window.set_output_file(dir.file("out.wuk"), "out.wuk");
    window.choose_output_format(FormatKind::WukAdpcm);

    QWidget* exit = window.record("cmdExit").window;
    PressCounter counter;
    exit->installEventFilter(&counter);
    QSignalSpy closed(&window, &MainWindow::closed);
    // Seen from inside the conversion: a timer queues a click on Exit as the
    // display would; the next timer looks whether it got through.
    bool progress_shown = false;
    int presses_during = -1;
    int closes_during = -1;
    QTimer::singleShot(0, [&] {
      const QPointF at = exit->mapTo(&window, QPointF(exit->rect().center()));
      const QPointF global = window.mapToGlobal(at);
      for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), at, global,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type);
      QTimer::singleShot(0, [&] {
        progress_shown = progress_window() != nullptr;
        presses_during = counter.presses;
        closes_during = static_cast<int>(closed.count());
      });
    });
    QTest::mouseClick(window.record("cmdProcess").window, Qt::LeftButton);

    QVERIFY(progress_shown); // the check ran while the conversion did
    QCOMPARE(presses_during, 0);
    QCOMPARE(closes_during, 0);
    QCOMPARE(w.log.take_texts(), QStringList{"File conversion complete!"});
    QVERIFY(read_bytes(dir.file("out.wuk")).size() > 40);
    // Held back, not lost: once the conversion returned the click arrives.
    QTRY_COMPARE(counter.presses, 1);
    QTRY_COMPARE(closed.count(), 1);
  }
};

KELMUX_QTEST_MAIN(ProcessInputTest)
#include "process_input_qtest.moc"
