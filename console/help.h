// The help command: the version line and the general or per-command help.
#pragma once

#include "console/command_line.h"

int help_command(const ConsoleSettings& settings);
