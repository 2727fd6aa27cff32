/*
 * Reports that a command is not available in this build and returns failure.
 */
#include <string>

#include "console/commands.h"
#include "engine/error_text.h"

int command_not_built(const char* command) {
  std::string text = std::string("the ") + command + " command is not available in this build";
  show_error(text.c_str());
  return kExitFailure;
}
