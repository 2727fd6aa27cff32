// kelmuxw: the windowed stream tool. The command line, when given, is one
// file path shown on the Info page.
#include <QApplication>

#include "gui/main_app.h"
#include "gui/main_sheet.h"
#include "gui/termination.h"
#include "player/playback/wave_out.h"

int main(int argc, char** argv) {
  int status = 0;
  {
    QApplication application(argc, argv);
    CMainApp app;
    app.start(QApplication::arguments().mid(1));
    close_on_termination_request(app.sheet());
    status = QApplication::exec();
    app.finish();
  }
  // The Preview's sound device goes before the application object.
  wave_out_exit(status);
}
