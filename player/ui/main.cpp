// wavory: plays and converts the console's sound files.
//   wavory [options] [InputFile [OutputFile]]
// With an input and an output it converts and ends; with an input alone it
// plays it. Without a display (-platform offscreen) its message boxes go to
// standard error, which is how scripts convert with it. See wavory(1).
#include <QApplication>

#include <string>
#include <vector>

#include "player/playback/wave_out.h"
#include "player/ui/command_line.h"
#include "player/ui/help_dialog.h"
#include "player/ui/message_boxes.h"
#include "player/ui/wavory_program.h"

int main(int argc, char** argv) {
  int status = 255;
  {
    // Qt takes its own arguments (-platform offscreen and the like) out of argv.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wavory"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0.0"));
    set_headless(QApplication::platformName() == QLatin1String("offscreen"));
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (parse_arguments(words).outcome == CommandLine::Outcome::HelpText) {
      print_command_line_help();
      status = 0;
    } else {
      WavoryProgram program;
      if (program.start(words))
        status = program.run();
    }
  }
  wave_out_exit(status);
}
