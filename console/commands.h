// One function per kelmux command; each returns the exit status (0 or -1).
#pragma once

#include "console/command_line.h"

int info_command(const ConsoleSettings& settings);
int convert_command(const ConsoleSettings& settings);
int encode_command(const ConsoleSettings& settings);
int mux_command(const ConsoleSettings& settings);
int demux_command(const ConsoleSettings& settings);
