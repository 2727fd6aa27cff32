// The mux file reader on arbitrary text: whatever it accepts, the writer
// writes again and the reader reads back to the same script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/mux_file.h"
#include "engine/temp_file.h"

namespace {

bool same_script(const MuxScript& a, const MuxScript& b) {
  if (a.min_pack_size != b.min_pack_size || a.max_pack_size != b.max_pack_size ||
      a.rate != b.rate || a.streams.size() != b.streams.size())
    return false;
  for (std::size_t i = 0; i < a.streams.size(); ++i) {
    const MuxScriptStream& x = a.streams[i];
    const MuxScriptStream& y = b.streams[i];
    if (x.kind != y.kind || x.number != y.number || x.input != y.input ||
        x.min_packet_size != y.min_packet_size || x.max_packet_size != y.max_packet_size ||
        x.rate != y.rate)
      return false;
  }
  return true;
}

// A path the writer can quote and the reader reads back whole.
bool plain_path(const std::string& path) {
  return path.size() < 1000 && path.find_first_of("\"\n\r") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TempFile text;
  if (text.create() != 0 || file_write_all(text.file(), data, size) != 0)
    return 0;
  MuxScript script{};
  if (!mux_script_read(text.path().c_str(), &script))
    return 0;
  for (const MuxScriptStream& s : script.streams)
    if (!plain_path(s.input))
      return 0;
  TempFile written;
  if (written.create() != 0 || !mux_script_write(script, written.path().c_str()))
    std::abort();
  MuxScript back{};
  if (!mux_script_read(written.path().c_str(), &back) || !same_script(script, back))
    std::abort();
  return 0;
}
