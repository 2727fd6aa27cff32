// The console's progress hooks and error presentation: captions and asterisks
// on standard error with -v, verbose lines on standard output with -v, errors
// on standard error; and its abort poll, which stops the work on an interrupt.
#pragma once

// 0, or 1 with -v.
void console_set_verbosity(int level);

// From now on the first SIGINT, SIGTERM or SIGHUP becomes an abort request
// that the next poll_abort turns into ERR_ABORTED, so the command ends through
// its clean-up (temporary files removed, outputs closed); a second one ends
// the process at once. Signals the program was started with ignored stay
// ignored. A file size limit (SIGXFSZ) becomes a write error.
void console_catch_signals();
