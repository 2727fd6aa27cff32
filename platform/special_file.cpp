/*
 * Asks stat, which follows links, so any failed lookup, a dangling link included, gives false.
 */
#include "platform/special_file.h"

#include <sys/stat.h>

bool names_special_file(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}
