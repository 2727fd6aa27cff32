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

// Sets up the environment in a fresh root folder (removed by the destructor).
// In a screenshot run (scripts/screenshots.sh sets KELMUX_SCREENSHOT_HOME)
// the root is that folder, made here, and the current folder too, so the
// windows show the same plain paths every time, not scratch names.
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

// The environment's root, which stands for the user's home: files that a
// window shows go into folders of it named as a user would name them
// (ScratchDir(user_home(), "Music")).
const std::string& user_home();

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
