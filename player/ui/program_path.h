// The full path of the running program, as the system names it
// (/proc/self/exe), read once. The settings store records it and desktop
// entries start it.
#pragma once

#include <string>

const std::string& program_path();
