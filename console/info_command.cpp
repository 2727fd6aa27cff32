#include "console/commands.h"

int info_command(const ConsoleSettings&) { return command_not_built("info"); }
