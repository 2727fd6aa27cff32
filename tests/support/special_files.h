// Special files at a name a program reads and rewrites (a settings file,
// mimeapps.list): a FIFO, or a private character device made with mknod in a
// scratch folder (only where the test may make device nodes), reached
// directly or through a symbolic link.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

struct SpecialFileCase {
  const char* name;
  bool device; // else a FIFO
  bool linked; // the name is a symbolic link to the special file
};

inline const std::vector<SpecialFileCase>& special_file_cases() {
  static const std::vector<SpecialFileCase> cases{{"fifo", false, false},
                                                  {"link_to_fifo", false, true},
                                                  {"device", true, false},
                                                  {"link_to_device", true, true}};
  return cases;
}

// The rows of a window test over the cases: an int column "row".
inline void add_special_file_rows() {
  QTest::addColumn<int>("row");
  for (std::size_t i = 0; i < special_file_cases().size(); ++i)
    QTest::newRow(special_file_cases()[i].name) << static_cast<int>(i);
}

// Makes the special file of the case in folder and puts it (or a link to
// it) at name, whose folder must exist. False when the system refuses it
// (device nodes need privileges).
inline bool make_special_file(const SpecialFileCase& c, const std::string& folder,
                              const std::string& name) {
  const std::string node = folder + (c.device ? "/device" : "/fifo");
  const std::string target = c.linked ? node : name;
  const int made = c.device ? ::mknod(target.c_str(), S_IFCHR | 0600, makedev(1, 3))
                            : ::mkfifo(target.c_str(), 0600);
  if (made != 0)
    return false;
  if (c.linked)
    std::filesystem::create_symlink(node, name);
  return true;
}

// Whether name is still the special file of the case (or the same link to it).
inline bool still_special_file(const SpecialFileCase& c, const std::string& folder,
                               const std::string& name) {
  struct stat st {};
  if (c.linked &&
      (!std::filesystem::is_symlink(name) ||
       std::filesystem::read_symlink(name) != folder + (c.device ? "/device" : "/fifo")))
    return false;
  return ::stat(name.c_str(), &st) == 0 && (c.device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
}
