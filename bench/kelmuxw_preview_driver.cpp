// Benchmark driver: kelmuxw's Preview window plays a movie from its first
// picture to its last, on the display it is given (Xvfb in
// bench/preview_play.sh), with its first sound stream on the sound device
// (or on the frame clock when the device does not open, which it says).
// It counts the pictures shown against the movie's and the pictures passed
// over (from the window's picture_shown signal), and gives the process's
// CPU time (user + system, getrusage) over the play's wall time as a share
// of one core. Message boxes go to standard error.
//   kelmuxw_preview_bench MOVIE
// Prints "opened in O s; pictures P, shown S, skipped K, sound SOUND, wall
// W s, cpu C s, share X % of a core" (opening counts the pictures).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "gui/message_box.h"
#include "gui/preview/preview_window.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kelmuxw_preview_bench MOVIE\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  set_message_box_recorder([](const MessageBoxCall& call) {
    std::fprintf(stderr, "%s\n", qPrintable(call.text));
    return QMessageBox::Ok;
  });
  QElapsedTimer wall;
  CPreviewWindow window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  wall.start();
  if (!window.open_file(QString::fromLocal8Bit(argv[1])))
    return 1;
  const double open_seconds = wall.nsecsElapsed() / 1e9;
  window.show();
  const int pictures = window.player().picture_count();
  int shown = 1; // the first picture, shown on opening

  int skipped = 0;
  int last = window.player().current();
  QObject::connect(&window, &CPreviewWindow::picture_shown, [&](int k) {
    ++shown;
    skipped += k - last - 1;
    last = k;
  });
  // The play ends when the window stops playing; a play that does not end
  // in twice the movie's time (and 10 s) is a failure.
  QTimer watch;
  watch.setInterval(100);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!window.is_playing())
      application.quit();
  });
  const int limit_ms = static_cast<int>(2000.0 * pictures / window.player().frame_rate()) + 10000;
  QTimer::singleShot(limit_ms, [&] { application.exit(1); });

  double cpu_start = 0;
  bool sound = false;
  QTimer::singleShot(500, [&] { // once the window is up
    cpu_start = cpu_seconds();
    wall.start();
    window.play();
    sound = window.sound_drives();
    if (!sound)
      std::fputs("the sound device did not open: the frame clock drives the pictures\n", stderr);
    watch.start();
  });
  const int status = application.exec();
  const double seconds = wall.nsecsElapsed() / 1e9;
  const double cpu = cpu_seconds() - cpu_start;
  std::printf("opened in %.2f s; pictures %d, shown %d, skipped %d, sound %s, wall %.2f s, cpu "
              "%.2f s, share %.1f %% of a core\n",
              open_seconds, pictures, shown, skipped, sound ? "yes" : "no", seconds, cpu,
              100.0 * cpu / seconds);
  return status == 0 && last == pictures - 1 ? 0 : 1;
}
