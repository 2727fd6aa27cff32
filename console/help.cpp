/*
 * Prints the version line and, unless verbosity is raised, a help text. help_command takes the
 * command asked about from a single target, help_lines maps it to a table, and the table is
 * printed line by line. The tables are text only and do not drive option parsing, so a changed
 * option needs its line edited here too.
 */
#include "console/help.h"

#include <cstdio>

namespace {

constexpr const char* kVersionLine = "kelmux Version 1.00 10/01/1999";

// Each table must end in nullptr, which is what stops the print loop in help_command; an empty
// string prints a blank line.
constexpr const char* kGeneralHelp[] = {
    "kelmux [command] [option] [target]",
    "command:",
    "i (info)    show file information",
    "c (convert) convert duv streaming file",
    "e (encode)  encode hek streaming file",
    "m (mux)     mux program stream",
    "d (demux)   demux program stream",
    "h (help)    show help message",
    "",
    "kelmux h [command] show command help message",
    nullptr,
};

// The kind options override what info_command detects from the file, and the last one given wins.
constexpr const char* kInfoHelp[] = {
    "kelmux info ([options]) [input file]",
    "options:",
    "-v     verbose message",
    "-zms   ZMS (MPEG2 Program Stream) file",
    "-duv   DUV Video file",
    "-ads   ADS Audio file",
    "-video MPEG Video file",
    "-wave  Windows Wave file",
    "-aiff  Macintosh AIFF file",
    nullptr,
};

constexpr const char* kConvertHelp[] = {
    "kelmux convert ([options]) [input file] ([output file])",
    "options:",
    "-o                 overwrite output file",
    "-d [directory]     specify output directory",
    "-v                 verbose message",
    "-zms(:[stream no]) ZMS (MPEG2 Program Stream) file",
    "-video             MPEG Video file (default)",
    nullptr,
};

// Of opposed options such as -8 and -16 the later one counts, since encode_command applies them in
// order. -is takes only 16, 32, 64, 128, 256, 512 or 1024; another value ends the command before
// the output is created.
constexpr const char* kEncodeHelp[] = {
    "kelmux encode ([options]) [input file] ([output file])",
    "options:",
    "-o             overwrite output file",
    "-d [directory] specify output directory",
    "-v             verbose message",
    "-a             ADPCM compression",
    "-aiff          Macintosh AIFF file",
    "-wave          Windows Wave file",
    "-raw           Raw PCM file",
    "-8             8 bit sample",
    "-16            16 bit sample",
    "-le            little endian sample",
    "-be            big endian sample",
    "-st            stereo sample",
    "-mn            mono sample",
    "-sn            signed sample",
    "-us            unsigned sample",
    "-sr:[rate]     specify sampling rate",
    "-is:[size]     specify interleave size",
    "-sba:[address] specify loop start block address",
    "-eba:[address] specify loop end block address",
    nullptr,
};

constexpr const char* kMuxHelp[] = {
    "kelmux mux ([options]) [mux file] ([output file])",
    "options:",
    "-o             overwrite output file",
    "-d [directory] specify output directory",
    "-v             verbose message",
    nullptr,
};

constexpr const char* kDemuxHelp[] = {
    "kelmux demux ([options]) [input file]",
    "options:",
    "-o                   overwrite output file",
    "-d [directory]       specify output directory",
    "-v                   verbose message",
    "-video(:[stream_no]) output MPEG Video stream only",
    "-audio(:[stream_no]) output MPEG Audio stream only",
    "-duv(:[stream_no])   output DUV Video stream only",
    "-pcm(:[stream_no])   output PCM Audio stream only",
    "-adpcm(:[stream_no]) output ADPCM Audio stream only",
    "-data(:[stream_no])  output Data stream only",
    nullptr,
};

const char* const* help_lines(ConsoleCommand command) {
  switch (command) {
  case ConsoleCommand::info:
    return kInfoHelp;
  case ConsoleCommand::convert:
    return kConvertHelp;
  case ConsoleCommand::encode:
    return kEncodeHelp;
  case ConsoleCommand::mux:
    return kMuxHelp;
  case ConsoleCommand::demux:
    return kDemuxHelp;
  // Leaves the switch for the general text. With no default label, a compiler can warn when a new
  // command has no case.
  case ConsoleCommand::help:
    break;
  }
  return kGeneralHelp;
}

} // namespace

int help_command(const ConsoleSettings& settings) {
  std::printf("%s\n", kVersionLine);
  if (settings.verbosity > 0)
    return kExitSuccess;
  std::printf("\n");
  // The starting value stands when there is no target or more than one, which gives the general
  // text.
  ConsoleCommand about = ConsoleCommand::help;
  if (settings.targets.size() == 1)
    find_command_word(settings.targets[0], &about);
  for (const char* const* line = help_lines(about); *line != nullptr; ++line)
    std::printf("%s\n", *line);
  return kExitSuccess;
}
