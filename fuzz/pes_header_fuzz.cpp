// PES header parser: never reads outside the data, and what it parses is
// built back into the same header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ps_syntax.h"

namespace {

// A pack header in the PES extension whose system header had more than 64
// entries keeps only 64 of them: it is not rebuilt alike.
bool rebuilds_alike(const PesHeader &header) {
  const PackHeader &pack = header.pack_header;
  return pack.system_header_length == 0 ||
         pack.system_header_length == 12u + 3u * pack.system_header.entry_count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  PesHeader header;
  std::size_t length = 0;
  if (parse_pes_header(data, size, &header, &length) < 0)
    return 0;
  if (length > size)
    __builtin_trap();
  if (!rebuilds_alike(header))
    return 0;
  static std::vector<std::uint8_t> buffer(6 + 65535);
  std::size_t built = 0;
  if (build_pes_header(&header, buffer.data(), buffer.size(), &built) < 0 || built != length)
    __builtin_trap();
  PesHeader again;
  if (parse_pes_header(buffer.data(), built, &again, &length) < 0 || !(again == header))
    __builtin_trap();
  return 0;
}
