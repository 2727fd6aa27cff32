// Settings files and lists a program reads and rewrites are only ever
// regular files: a FIFO, a device or a folder at such a name (or a link to
// one) counts as absent when reading and is never written.
#pragma once

// True when path names something other than a regular file, a symbolic link
// followed; false for a regular file and for a name that does not exist.
bool names_special_file(const char* path);
