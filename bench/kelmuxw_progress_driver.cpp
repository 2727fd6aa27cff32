// Benchmark driver: one WAV file into an ADPCM ADS file through kelmuxw's
// batch hooks, progress dialog and ProgressSink on the offscreen platform,
// as the HEK Encode page runs it. Message boxes go to standard error.
//   kelmuxw_progress_bench INPUT.wav OUTPUT_FOLDER
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "engine/output_path.h"
#include "gui/message_box.h"
#include "gui/pages/encode/encode_file.h"
#include "gui/progress/batch_hooks.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kelmuxw_progress_bench INPUT.wav OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  set_message_box_recorder([](const MessageBoxCall& call) {
    std::fprintf(stderr, "%s\n", qPrintable(call.text));
    return QMessageBox::Ok;
  });
  if (set_output_directory(argv[2]) < 0)
    return 1;
  QElapsedTimer clock;
  clock.start();
  const bool done = run_file_batch({argv[1]}, [](const char* input) {
    return encode_file(input, {.file_type = EncodeFileType::wave, .adpcm = 1, .overwrite = 1});
  });
  std::printf("%.3f\n", static_cast<double>(clock.nsecsElapsed()) / 1e9);
  return done ? 0 : 1;
}
