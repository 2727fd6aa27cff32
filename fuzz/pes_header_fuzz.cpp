// PES header parser: never reads outside the data, and what it parses is
// built back into the same header.
#include <vector>

#include "engine/ps_syntax.h"
#include "fuzz/ps_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> buffer(6 + 65535);
  check_round_trip<PesHeader>(
      data, size, buffer, parse_pes_header, build_pes_header, [](const PesHeader& h, std::size_t) {
        const PackHeader& pack = h.pack_header;
        return holds_every_entry(pack.system_header_length, pack.system_header.entry_count);
      });
  return 0;
}
