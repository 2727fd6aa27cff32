// System header parser: never reads outside the data, never stores more
// than 64 entries, and what it parses is built back into the same header.
#include "engine/ps_syntax.h"
#include "fuzz/ps_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t buffer[256];
  check_round_trip<SystemHeader>(data, size, buffer, parse_system_header, build_system_header,
                                 [](const SystemHeader& h, std::size_t length) {
                                   if (h.entry_count > kMaxSystemHeaderEntries)
                                     __builtin_trap();
                                   return holds_every_entry(static_cast<std::uint32_t>(length),
                                                            h.entry_count);
                                 });
  return 0;
}
