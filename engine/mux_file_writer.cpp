// The writer of mux files (mux_script_write of mux_file.h).
#include <cstdio>
#include <string>

#include "engine/engine_file.h"
#include "engine/mux_file.h"
#include "engine/record.h"

namespace {

bool write_text(EngineFile* file, const std::string& text) {
  return file_write_all(file, text.data(), text.size()) == 0;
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

bool write_script(EngineFile* file, const MuxScript& script) {
  std::string head = "zms\n";
  head += value_line("\t", "min_pack_size", " ", script.min_pack_size);
  head += value_line("\t", "max_pack_size", " ", script.max_pack_size);
  head += value_line("\t", "rate", " ", script.rate);
  if (!write_text(file, head))
    return false;
  for (const MuxScriptStream& s : script.streams) {
    const char* word = mux_stream_kind_word(s.kind);
    if (word == nullptr)
      return false;
    std::string block = "\n";
    block += value_line("\tstream ", word, ":", s.number, false);
    block += "\t\tinput \"";
    block += s.input;
    block += "\"\n";
    block += value_line("\t\t", "min_packet_size", " ", s.min_packet_size);
    block += value_line("\t\t", "max_packet_size", " ", s.max_packet_size);
    block += value_line("\t\t", "rate", " ", s.rate);
    block += "\tend\n";
    if (!write_text(file, block))
      return false;
  }
  return write_text(file, "end\n");
}

} // namespace

bool mux_script_write(const MuxScript& script, const char* path) {
  EngineFile* raw = nullptr;
  if (open_write(path, 1, &raw) < 0)
    return false;
  EngineFilePtr file(raw);
  bool written = guard_allocation([&]() -> EngineResult {
                   return write_script(file.get(), script) ? 0 : ERR_FILE_WRITE;
                 }) == 0;
  return file_close(file.release()) == 0 && written;
}
