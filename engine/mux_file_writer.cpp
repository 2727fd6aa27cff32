// The writer of mux files (mux_script_save and mux_script_write of
// mux_file.h). The file is written whole before it replaces the old one
// (open_output): a write that fails leaves the old file.
#include <cstdio>
#include <string>

#include "engine/engine_file.h"
#include "engine/failure_note.h"
#include "engine/mux_file.h"
#include "engine/record.h"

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

} // namespace

EngineResult mux_script_save(const MuxScript& script, const char* path) {
  return guard_allocation([&]() -> EngineResult {
    EngineFile* opened = nullptr;
    EngineResult r = open_output(path, 1, &opened);
    EngineFilePtr file(opened);
    if (r == 0)
      r = write_script(file.get(), script);
    if (r == 0)
      r = file_commit(file.release());
    if (r < 0)
      note_failed_file(path, r);
    return r;
  });
}

bool mux_script_write(const MuxScript& script, const char* path) {
  return mux_script_save(script, path) == 0;
}
