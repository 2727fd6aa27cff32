#include "console/commands.h"

int convert_command(const ConsoleSettings&) { return command_not_built("convert"); }
