// The writer of mux files (mux_script_save and mux_script_write of
// mux_file.h). The text goes into a temporary file beside the mux file, which
// is renamed over it once complete: a write that fails leaves the old file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine_file.h"
#include "engine/mux_file.h"
#include "engine/record.h"
#include "engine/temp_file.h"

namespace {

EngineResult write_text(EngineFile* file, const std::string& text) {
  return file_write_all(file, text.data(), text.size());
}

// "<indent><word> <value>\n" (with a colon for a stream line), or nothing
// when optional and value is 0.
std::string value_line(const char* indent, const char* word, const char* separator,
                       std::uint32_t value, bool optional = true) {
  if (optional && value == 0)
    return {};
  char line[64];
  std::snprintf(line, sizeof line, "%s%s%s%u\n", indent, word, separator, value);
  return line;
}

EngineResult write_script(EngineFile* file, const MuxScript& script) {
  std::string head = "zms\n";
  head += value_line("\t", "min_pack_size", " ", script.min_pack_size);
  head += value_line("\t", "max_pack_size", " ", script.max_pack_size);
  head += value_line("\t", "rate", " ", script.rate);
  if (EngineResult r = write_text(file, head); r < 0)
    return r;
  for (const MuxScriptStream& s : script.streams) {
    const char* word = mux_stream_kind_word(s.kind);
    if (word == nullptr)
      return ERR_INVALID_PARAMETER;
    std::string block = "\n";
    block += value_line("\tstream ", word, ":", s.number, false);
    block += "\t\tinput \"";
    block += s.input;
    block += "\"\n";
    block += value_line("\t\t", "min_packet_size", " ", s.min_packet_size);
    block += value_line("\t\t", "max_packet_size", " ", s.max_packet_size);
    block += value_line("\t\t", "rate", " ", s.rate);
    block += "\tend\n";
    if (EngineResult r = write_text(file, block); r < 0)
      return r;
  }
  return write_text(file, "end\n");
}

// The file a save replaces: a symbolic link is followed to the file it names,
// which keeps its links.
std::string replaced_file(const char* path) {
  struct stat st {};
  char resolved[PATH_MAX];
  if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path, resolved) != nullptr)
    return resolved;
  return path;
}

// The new file takes the permissions of the file it replaces, or those a
// file created anew gets; a file that may not be written is not replaced.
EngineResult take_permissions(EngineFile* file, const std::string& target) {
  struct stat st {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &st) == 0) {
    if (::access(target.c_str(), W_OK) != 0)
      return map_system_error(errno);
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  return ::fchmod(file->fd, mode) == 0 ? 0 : map_system_error(errno);
}

} // namespace

EngineResult mux_script_save(const MuxScript& script, const char* path) {
  return guard_allocation([&]() -> EngineResult {
    const std::string target = replaced_file(path);
    std::string temporary;
    EngineFile* opened = nullptr;
    EngineResult r = temp_file_create_beside(target, temporary, &opened);
    EngineFilePtr file(opened);
    if (r == 0)
      r = take_permissions(file.get(), target);
    if (r == 0)
      r = write_script(file.get(), script);
    if (r == 0)
      r = file_close(file.release());
    if (r == 0)
      r = temp_file_rename_over(temporary, target);
    file.reset();
    temp_file_remove(temporary); // nothing left once renamed
    return r;
  });
}

bool mux_script_write(const MuxScript& script, const char* path) {
  return mux_script_save(script, path) == 0;
}
