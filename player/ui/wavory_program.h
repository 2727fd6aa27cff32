// Wavory's start and end: the settings loaded, the main window created, the
// command line applied (it may open a file and queue Play or Process!), the
// window shown until it closes, the settings saved on that normal end, and
// playback stopped if it still runs.
#pragma once

#include "player/formats/audio_session.h"
#include "player/ui/main_window.h"

#include <memory>
#include <string>
#include <vector>

// Applies the command line to the window: options and file names read, the
// input opened and its RAW layout set, the output named and its format set,
// then Process! (with an output) or Play queued for the message loop. False
// when the program must end: help shown, or a refusal whose message has
// been shown.
bool parse_command_line(MainWindow& window, const std::vector<std::string>& words);

class WavoryProgram {
public:
  // Clears the session and loads the settings.
  WavoryProgram();
  ~WavoryProgram();
  WavoryProgram(const WavoryProgram&) = delete;
  WavoryProgram& operator=(const WavoryProgram&) = delete;

  // Creates the main window and applies the command line (the words after
  // the program's name). False: the program ends with status 255, the
  // window never shown and the settings not saved.
  bool start(const std::vector<std::string>& words);
  // Shows the window and runs the message loop until the window closes;
  // saves the settings and stops playback if it still runs. Returns the
  // exit status.
  int run();

  AudioSession& session() { return session_; }
  MainWindow* window() const { return window_.get(); }

private:
  AudioSession session_;
  std::unique_ptr<MainWindow> window_;
};
