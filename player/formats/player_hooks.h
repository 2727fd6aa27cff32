// The player's error boxes and progress window. The formats and conversion
// code only declares them: each program (wavory, tests, fuzzers) links
// exactly one implementation.
#pragma once

// A message box titled "Error" with the error icon and an OK button.
void show_error_box(const char* text);
// Like show_error_box, without an owner window; when errno (as it is at the
// call) names an error, its text follows after "\n\nReason:\n".
void report_system_error(const char* text);

// The small progress window: shown with a caption, a bar from 0 to 100.
void progress_begin(const char* caption);
void progress_set(int percent);
void progress_end();
