#include "console/commands.h"

int encode_command(const ConsoleSettings&) { return command_not_built("encode"); }
