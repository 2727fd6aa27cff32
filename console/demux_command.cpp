#include "console/commands.h"

int demux_command(const ConsoleSettings&) { return command_not_built("demux"); }
