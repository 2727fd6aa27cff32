// The player fuzzers' hooks: no boxes, no progress window.
#include "player/formats/player_hooks.h"

void show_error_box(const char*) {}
void report_system_error(const char*) {}
void progress_begin(const char*) {}
void progress_set(int) {}
void progress_end() {}
