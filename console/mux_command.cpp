#include "console/commands.h"

int mux_command(const ConsoleSettings&) { return command_not_built("mux"); }
