// Outputs that appear whole or not at all. An output is written to a new
// temporary file in the folder of the file it replaces and renamed over that
// file only when the whole run succeeded; on failure, cancel or a stopping
// signal the temporary file is removed and whatever stood at the name stays
// untouched. A name that is a symbolic link is written through: the link
// stays and the file it names gets the new content.
#pragma once

#include <string>

struct PendingReplacement {
  std::string target;    // the file replaced (a link followed); empty when written in place
  std::string temporary; // the file being written; empty once renamed or removed
};

// Opens the output at path for writing and gives its descriptor, or -1 with
// errno set. Without overwrite an existing name fails with EEXIST before
// anything is made. A regular file (or a missing name) is written through a
// temporary file ".<name>-XXXXXX" beside it, created exclusively with the
// permissions of the file it replaces or those a new file gets; a file that
// may not be written is refused (EACCES). Anything else at the name (a FIFO,
// a device) is opened and written in place, and pending stays empty.
int replacement_open(const char* path, bool overwrite, PendingReplacement& pending);
// Renames the temporary file over its target (nothing to do when written in
// place). False with errno set; the temporary file is then removed.
bool replacement_commit(PendingReplacement& pending);
// Removes the temporary file, if any.
void replacement_discard(PendingReplacement& pending);

// Removes every temporary file still pending. Safe inside a signal handler,
// for a program about to end on a signal.
void replacement_discard_all_pending();
// Makes SIGINT, SIGTERM and SIGHUP remove every pending temporary file and
// then end the program as they would have (a signal ignored stays ignored),
// for programs that do not turn those signals into a cancel.
void replacement_discard_on_stop_signals();
