/*
 * Turns the kelmux arguments into one ConsoleSettings and passes it to the chosen command, whose
 * return value becomes the exit status. kelmux_main looks up the command word, scans the rest,
 * then sets verbosity, signal handling and the output folder before a command runs. The commands
 * can call back here: command_output_path works out where the result goes, and read_option_number
 * takes the number out of an option that the scan stored unread.
 */
#include "console/command_line.h"

#include <cctype>
#include <cstdio>

#include "console/commands.h"
#include "console/console_sink.h"
#include "console/gui_launcher.h"
#include "console/help.h"
#include "engine/error_text.h"
#include "engine/output_path.h"

namespace {

struct CommandWord {
  const char* long_word;
  const char* short_word;
  ConsoleCommand command;
};

constexpr CommandWord kCommandWords[] = {
    {"info", "i", ConsoleCommand::info},     {"convert", "c", ConsoleCommand::convert},
    {"encode", "e", ConsoleCommand::encode}, {"mux", "m", ConsoleCommand::mux},
    {"demux", "d", ConsoleCommand::demux},   {"help", "h", ConsoleCommand::help},
};

int run_command(const ConsoleSettings& settings) {
  switch (settings.command) {
  case ConsoleCommand::info:
    return info_command(settings);
  case ConsoleCommand::convert:
    return convert_command(settings);
  case ConsoleCommand::encode:
    return encode_command(settings);
  case ConsoleCommand::mux:
    return mux_command(settings);
  case ConsoleCommand::demux:
    return demux_command(settings);
  case ConsoleCommand::help:
    return help_command(settings);
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return kExitFailure;
}

} // namespace

bool find_command_word(const std::string& word, ConsoleCommand* command) {
  for (const CommandWord& w : kCommandWords) {
    if (word == w.long_word || word == w.short_word) {
      *command = w.command;
      return true;
    }
  }
  return false;
}

// Flags, options and targets may come in any order. On false, settings keeps what was read up to
// the error.
bool scan_arguments(const std::vector<std::string>& args, ConsoleSettings* settings) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-o") {
      settings->overwrite = 1;
    } else if (arg == "-v") {
      settings->verbosity = 1;
    } else if (arg == "-d") {
      // -d takes the next argument whatever it looks like, even one with a leading dash.
      if (i + 1 == args.size())
        return false;
      settings->output_directory = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      if (settings->options.size() == kMaxOptions)
        return false;
      // Not judged here: "-zms:3" is stored as "zms:3" for the command to interpret.
      settings->options.push_back(arg.substr(1));
    } else {
      if (settings->targets.size() == kMaxTargets)
        return false;
      settings->targets.push_back(arg);
    }
  }
  return true;
}

EngineResult command_output_path(const ConsoleSettings& settings, const char* extension,
                                 std::string& path) {
  std::string name;
  // Needs at least one target; convert_command checks this before calling.
  if (settings.targets.size() > 1) {
    name = settings.targets[1];
  } else {
    base_name(name, settings.targets[0]);
    name += extension;
  }
  EngineResult r = make_output_path(path, name);
  if (r < 0)
    path = join_output_path(name); // so the error names the path refused
  return r;
}

int usage_error() {
  // Flushed first so that buffered output appears before the usage text when both go to the same
  // place.
  std::fflush(stdout);
  std::fputs("kelmux [command] [option] [target]\n"
             "'help' or 'h' command for help\n",
             stderr);
  return kExitFailure;
}

bool read_option_number(const std::string& option, std::uint32_t* value) {
  std::size_t colon = option.find(':');
  if (colon == std::string::npos)
    return false;
  // The string's closing zero is neither space nor digit, so it stops both loops below.
  const char* p = option.c_str() + colon + 1;
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = (*p++ == '-');
  if (!std::isdigit(static_cast<unsigned char>(*p)))
    return false;
  // Like the C library's unsigned conversion: a value past 32 bits saturates.
  std::uint64_t number = 0;
  // Remembered so that a minus sign does not negate a clamped number: "x:-2" wraps to 4294967294,
  // while "x:-4294967296" stays at 4294967295 instead of becoming 1.
  bool overflow = false;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    number = number * 10 + static_cast<unsigned>(*p - '0');
    if (number > UINT32_MAX) {
      overflow = true;
      // Clamping each time keeps the next step far below the 64-bit limit, however many digits
      // follow.
      number = UINT32_MAX;
    }
  }
  auto result = static_cast<std::uint32_t>(number);
  *value = (negative && !overflow) ? 0u - result : result;
  return true;
}

int kelmux_main(int argc, char** argv) {
  if (argc < 2) {
    if (start_gui_and_wait())
      return kExitSuccess;
    return usage_error();
  }
  ConsoleSettings settings;
  if (!find_command_word(argv[1], &settings.command))
    return usage_error();
  std::vector<std::string> args(argv + 2, argv + argc);
  if (!scan_arguments(args, &settings))
    return usage_error();
  console_set_verbosity(settings.verbosity);
  console_catch_signals();
  EngineResult r = set_output_directory(settings.output_directory);
  if (r < 0) {
    report_file_result(settings.output_directory.c_str(), r);
    return kExitFailure;
  }
  return run_command(settings);
}
