// The console's progress hooks and error presentation: captions and asterisks
// on standard error with -v, verbose lines on standard output with -v, errors
// on standard error.
#pragma once

// 0, or 1 with -v.
void console_set_verbosity(int level);
