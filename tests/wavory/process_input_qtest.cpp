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

// Twenty seconds of mono 11025 Hz: twenty blocks, twenty progress steps.
Bytes long_wav() {
  constexpr std::uint32_t kRate = 11025, kBytes = 20 * kRate * 2;
  Bytes wav(44 + kBytes, 0);
  const auto put = [&wav](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      wav[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  std::memcpy(&wav[0], "RIFF", 4);
  put(4, 36 + kBytes, 4);
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, 1, 2);
  put(24, kRate, 4);
  put(28, kRate * 2, 4);
  put(32, 2, 2);
  put(34, 16, 2);
  std::memcpy(&wav[36], "data", 4);
  put(40, kBytes, 4);
  for (std::size_t i = 44; i < wav.size(); i += 2)
    put(i, (i * 37) & 0x3FFF, 2);
  return wav;
}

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
    BoxLog log;
    ScratchDir dir;
    write_bytes(dir.file("long.wav"), long_wav());
    AudioSession session;
    MainWindow window(session);
    set_main_window(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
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
    QCOMPARE(log.take_texts(), QStringList{"File conversion complete!"});
    QVERIFY(read_bytes(dir.file("out.wuk")).size() > 40);
    // Held back, not lost: once the conversion returned the click arrives.
    QTRY_COMPARE(counter.presses, 1);
    QTRY_COMPARE(closed.count(), 1);
    set_main_window(nullptr);
  }
};

KELMUX_QTEST_MAIN(ProcessInputTest)
#include "process_input_qtest.moc"
