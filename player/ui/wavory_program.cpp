/*
 * Carries the program from its command line to its exit status. The constructor loads the settings
 * into the session, start() creates the window over that session and applies the words, and run()
 * shows the window and runs the event loop. They must be called in that order, and run() needs the
 * window that start() made. The command line merely queues Play or Process!, so the work begins in
 * the event loop.
 */
#include "player/ui/wavory_program.h"

#include "player/formats/player_hooks.h"
#include "player/playback/playback.h"
#include "player/ui/command_line.h"
#include "player/ui/format_lists.h"
#include "player/ui/help_dialog.h"
#include "player/ui/message_boxes.h"
#include "player/ui/settings_store.h"
#include "player/ui/stop_signals.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>

namespace {

// The fields each value option goes into, in the order they are applied.
constexpr const char* kInputFields[] = {"txtInputFreq", "txtInputChannels", "txtInputInterleave",
                                        "txtInputHSkip"};
constexpr ValueOption kInputOptions[] = {ValueOption::InputFrequency, ValueOption::InputChannels,
                                         ValueOption::InputInterleave,
                                         ValueOption::InputHeaderSkip};
constexpr const char* kOutputFields[] = {"txtOutputFreq", "txtOutputChannels",
                                         "txtOutputInterleave"};
constexpr ValueOption kOutputOptions[] = {ValueOption::OutputFrequency, ValueOption::OutputChannels,
                                          ValueOption::OutputInterleave};

// Fields and options pair up by index, and the shared N makes arrays of different lengths fail to
// compile. Options that were not given are skipped; the first refused value ends the loop, with
// the earlier ones already entered.
template <std::size_t N>
bool enter_values(MainWindow& window, const CommandLine& line, const char* const (&fields)[N],
                  const ValueOption (&options)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (const auto& value = line.value(options[i]); value && !window.enter_field(fields[i], *value))
      return false;
  return true;
}

// The stream the /IS option names, counted from 0 as the stream list shows
// them; a file without a list holds one stream.
bool choose_stream(MainWindow& window, const std::string& digits) {
  const std::size_t count = std::max<std::size_t>(window.session().streams.entries.size(), 1);
  // More than nine digits counts as out of range, which keeps std::stoul from overflowing. Leading
  // zeros count as digits, so "0000000000" is refused too.
  const std::size_t index = digits.size() > 9 ? count : std::stoul(digits);
  if (index >= count) {
    const std::string text = "The input file holds " + std::to_string(count) +
                             (count == 1 ? " stream" : " streams") + " (numbered from 0 to " +
                             std::to_string(count - 1) + "): there is no stream " + digits + ".";
    show_error_box(text.c_str());
    return false;
  }
  if (!window.session().streams.entries.empty())
    window.choose_stream(index);
  return true;
}

// Queued, so the click waits for the event loop instead of running inside the parsing, before the
// window is shown.
void click_when_running(MainWindow& window, const char* name) {
  QMetaObject::invokeMethod(static_cast<QPushButton*>(window.record(name).window.data()),
                            &QPushButton::click, Qt::QueuedConnection);
}

} // namespace

bool parse_command_line(MainWindow& window, const std::vector<std::string>& words) {
  const CommandLine line = parse_arguments(words);
  switch (line.outcome) {
  case CommandLine::Outcome::Help:
    show_command_line_help(&window);
    return false;
  case CommandLine::Outcome::HelpText:
    print_command_line_help();
    return false;
  case CommandLine::Outcome::Invalid:
    show_error_box("Invalid command line option. Run with '/?' to list all available options.");
    return false;
  case CommandLine::Outcome::InputNotFound:
    show_error_box("Input audio file not found, or cannot be accessed.");
    return false;
  case CommandLine::Outcome::Run:
    break;
  }
  // Without an input the window simply opens; an output name or value options are not applied.
  if (!line.input_path)
    return true;
  if (!window.open_input(*line.input_path, line.input_title))
    return false;
  if (const auto& stream = line.value(ValueOption::InputStream);
      stream && !choose_stream(window, *stream))
    return false;
  const FormatKind input = window.session().input.format;
  // For other formats the input fields are left alone, so these value options are not entered.
  if ((input == FormatKind::RawPcm || input == FormatKind::RawAdpcm) &&
      !enter_values(window, line, kInputFields, kInputOptions))
    return false;
  if (!line.output_path) {
    click_when_running(window, "cmdPlay");
    return true;
  }
  // The format first: the name given stays as it is.
  if (const auto type =
          line.output_type ? line.output_type : output_format_for_name(line.output_title, input))
    window.choose_output_format(*type);
  window.set_output_file(*line.output_path, line.output_title);
  if (!enter_values(window, line, kOutputFields, kOutputOptions))
    return false;
  window.set_convert_and_exit(true);
  click_when_running(window, "cmdProcess");
  return true;
}

WavoryProgram::WavoryProgram() { load_settings(session_.settings); }

WavoryProgram::~WavoryProgram() {
  progress_end(); // no window outlives the program
  // Unregistered before it is destroyed, so the registered pointer does not outlast the window.
  set_main_window(nullptr);
  window_.reset();
}

bool WavoryProgram::start(const std::vector<std::string>& words) {
  window_ = std::make_unique<MainWindow>(session_);
  // Registered before the parsing, because a progress window begun while the input opens is placed
  // over main_window().
  set_main_window(window_.get());
  close_on_stop_signals(window_.get());
  return parse_command_line(*window_, words);
}

int WavoryProgram::run() {
  // Keeps Qt from quitting by itself when the last window closes; the closed signal ends the loop
  // instead, with the window's own exit status.
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(window_.get(), &MainWindow::closed, window_.get(),
                   [this] { QCoreApplication::exit(window_->exit_status()); });
  window_->show();
  const int status = QApplication::exec();
  save_settings(session_.settings);
  if (playback_is_open())
    playback_stop();
  return status;
}
