// The main of every window test: QtTest on the offscreen platform (unless the
// environment names another), with XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR and TMPDIR pointed at fresh folders that are removed at the
// end, so no test reads or writes a real user's settings or files.
//
//   KELMUX_QTEST_MAIN(MyWindowTest)   // in place of QTEST_MAIN
#pragma once

#include <QApplication>
#include <QtTest>

#include <string>

// Sets up the environment; returns the scratch root (removed by the destructor).
class QtTestEnvironment {
public:
  QtTestEnvironment();
  ~QtTestEnvironment();
  QtTestEnvironment(const QtTestEnvironment&) = delete;
  QtTestEnvironment& operator=(const QtTestEnvironment&) = delete;

  const std::string& root() const { return root_; }

private:
  std::string root_;
};

class QWidget;

// Saves what the widget shows as <name>.png into $KELMUX_SCREENSHOT_DIR when
// that is set (scripts/screenshots.sh sets it, on a real X server); else
// does nothing.
void save_screenshot(QWidget* widget, const char* name);

#define KELMUX_QTEST_MAIN(TestObject)                                                              \
  int main(int argc, char** argv) {                                                                \
    QtTestEnvironment environment;                                                                 \
    QApplication app(argc, argv);                                                                  \
    TestObject test;                                                                               \
    QTEST_SET_MAIN_SOURCE_PATH                                                                     \
    return QTest::qExec(&test, argc, argv);                                                        \
  }
