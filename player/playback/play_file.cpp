// wavory_play_file: plays one sound file the way the main window does:
// detection, then playback_start with a window that is told when playback
// has finished; Stop and the end of the program are available on a timer.
//
//   wavory_play_file [--stream N] [--stop-after S] [--quit-after S]
//                    [--pause-after S --resume-after S] FILE
//
// --stop-after calls playback_stop as the Stop button does; --quit-after
// ends the program while the sound plays; --pause-after and --resume-after
// (seconds from the start) hold the sound and play it on, as Pause does. Error boxes are printed on
// standard error as "Error: TEXT". Once playback has finished it prints the
// CPU time (user + system, all threads) spent from the start of playback to
// its end beside the wall time of the same span. Exit status 0 when
// playback finished or the program was ended; 1 when the file or the
// playback could not be opened; 2 for a wrong command line; 3 when a device
// was still open after the event loop ended.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/formats/detect.h"
#include "player/formats/player_hooks.h"
#include "player/playback/playback.h"
#include "player/playback/wave_out.h"

void show_error_box(const char* text) { std::fprintf(stderr, "Error: %s\n", text); }
void report_system_error(const char* text) {
  const int error = errno;
  if (error != 0)
    std::fprintf(stderr, "Error: %s\n\nReason:\n%s\n", text, std::strerror(error));
  else
    show_error_box(text);
}
void progress_begin(const char*) {}
void progress_set(int) {}
void progress_end() {}

namespace {

struct Options {
  std::string file;
  long stream = 0;
  double stop_after = -1; // seconds; negative: never
  double quit_after = -1;
  double pause_after = -1;
  double resume_after = -1;
};

bool parse(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    const double v = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--stream") == 0)
      o.stream = long(v);
    else if (std::strcmp(argv[i], "--stop-after") == 0)
      o.stop_after = v;
    else if (std::strcmp(argv[i], "--quit-after") == 0)
      o.quit_after = v;
    else if (std::strcmp(argv[i], "--pause-after") == 0)
      o.pause_after = v;
    else if (std::strcmp(argv[i], "--resume-after") == 0)
      o.resume_after = v;
    else
      return false;
  }
  if (i + 1 != argc)
    return false;
  o.file = argv[i];
  return true;
}

// User and system time of every thread of the process so far.
double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Stands in for the main window: ends the program once told that playback
// has finished.
class FinishWatcher : public QObject {
public:
  bool finished = false;

protected:
  bool event(QEvent* event) override {
    if (event->type() != PlaybackFinishedEvent::registered_type())
      return QObject::event(event);
    finished = true;
    QCoreApplication::quit();
    return true;
  }
};

int play(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: wavory_play_file [--stream N] [--stop-after S] [--quit-after S] "
                         "[--pause-after S --resume-after S] FILE\n");
    return 2;
  }
  AudioSession session;
  const std::size_t slash = options.file.rfind('/');
  const std::string title =
      slash == std::string::npos ? options.file : options.file.substr(slash + 1);
  if (!detect_input_file(session, options.file, title))
    return 1;
  if (options.stream != 0 && !select_stream(session, std::size_t(options.stream)))
    return 1;
  FinishWatcher window;
  QElapsedTimer clock;
  clock.start();
  const double cpu_at_start = cpu_seconds();
  if (!playback_start(session, &window))
    return 1;
  if (options.stop_after >= 0)
    QTimer::singleShot(int(options.stop_after * 1000), [] {
      if (playback_is_open())
        playback_stop();
    });
  if (options.pause_after >= 0)
    QTimer::singleShot(int(options.pause_after * 1000), [] { playback_pause(); });
  if (options.resume_after >= 0)
    QTimer::singleShot(int(options.resume_after * 1000), [] { playback_resume(); });
  if (options.quit_after >= 0)
    QTimer::singleShot(int(options.quit_after * 1000), &app, &QCoreApplication::quit);
  app.exec();
  std::printf("%s; cpu %.3f s over %.3f s\n", window.finished ? "finished" : "ended while playing",
              cpu_seconds() - cpu_at_start, clock.elapsed() / 1000.0);
  return playback_is_open() ? 3 : 0;
}

} // namespace

int main(int argc, char** argv) { wave_out_exit(play(argc, argv)); }
