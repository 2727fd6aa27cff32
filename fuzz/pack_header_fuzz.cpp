// Pack header parser: never reads outside the data, and what it parses is
// built back into the same header.
#include "engine/ps_syntax.h"
#include "fuzz/ps_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t buffer[512];
  check_round_trip<PackHeader>(data, size, buffer, parse_pack_header, build_pack_header,
                               [](const PackHeader& h, std::size_t) {
                                 return holds_every_entry(h.system_header_length,
                                                          h.system_header.entry_count);
                               });
  return 0;
}
