// A window program that leaks a block from a Qt timer callback, the way a
// slot of our window code would: every frame below the allocation but its
// own is Qt's event loop. Run under LeakSanitizer with tests/lsan.supp, the
// leak must be reported; a suppression that named a whole Qt library would
// hide it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

// Where the block's address was last kept; cleared, the block is lost.
char* volatile kept = nullptr;

[[gnu::noinline]] void leak_from_timer() {
  kept = std::make_unique<char[]>(4096).release();
  kept = nullptr;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.show();
  QTimer::singleShot(0, &app, [] {
    leak_from_timer();
    QApplication::quit();
  });
  return QApplication::exec();
}
