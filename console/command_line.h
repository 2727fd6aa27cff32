// The kelmux command line: command words, the argument scan into settings,
// the usage error and the number reader of options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/result.h"

enum class ConsoleCommand { info, convert, encode, mux, demux, help };

// What one run was asked to do; filled once, read-only afterwards.
struct ConsoleSettings {
  ConsoleCommand command = ConsoleCommand::help;
  int overwrite = 0;
  int verbosity = 0;
  std::string output_directory;     // from -d; empty: the current folder
  std::vector<std::string> options; // without their leading "-"
  std::vector<std::string> targets; // the input first, then the output
};

inline constexpr std::size_t kMaxOptions = 32;
inline constexpr std::size_t kMaxTargets = 2;
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = -1;

// The command of a long or short command word; false when it is none.
bool find_command_word(const std::string& word, ConsoleCommand* command);

// Scans args (the arguments after the command word) into settings.
// False on a usage error.
bool scan_arguments(const std::vector<std::string>& args, ConsoleSettings* settings);

// Writes the two usage lines to standard error; returns kExitFailure.
int usage_error();

// Reads the unsigned 32-bit decimal number after the first ":" of an option:
// an optional sign (minus gives the two's complement), digits, any trailing
// text ignored. False when there are no digits.
bool read_option_number(const std::string& option, std::uint32_t* value);

// The output path of convert, encode and mux: the second target when given,
// else the input's base name followed by extension (".duv", ".ads", ".zms"),
// in the output folder. ERR_INVALID_PARAMETER when the path is too long; path
// then names the path refused.
EngineResult command_output_path(const ConsoleSettings& settings, const char* extension,
                                 std::string& path);

// The whole program: returns the exit status (0 or -1).
int kelmux_main(int argc, char** argv);
