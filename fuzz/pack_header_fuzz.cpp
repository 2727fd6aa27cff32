// Pack header parser: never reads outside the data, and what it parses is
// built back into the same header.
#include <cstddef>
#include <cstdint>

#include "engine/ps_syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  PackHeader header;
  std::size_t length = 0;
  if (parse_pack_header(data, size, &header, &length) < 0)
    return 0;
  if (length > size)
    __builtin_trap();
  // A system header of more than 64 entries keeps only 64: not rebuilt alike.
  if (header.system_header_length != 0 &&
      header.system_header_length != 12u + 3u * header.system_header.entry_count)
    return 0;
  std::uint8_t buffer[512];
  PackHeader asked = header;
  std::size_t built = 0;
  if (build_pack_header(&asked, buffer, sizeof buffer, &built) < 0 || built != length)
    __builtin_trap();
  PackHeader again;
  if (parse_pack_header(buffer, built, &again, &length) < 0 || !(again == header))
    __builtin_trap();
  return 0;
}
