// System header parser: never reads outside the data, and what it parses is
// built back into the same header.
#include <cstddef>
#include <cstdint>

#include "engine/ps_syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  SystemHeader header;
  std::size_t length = 0;
  if (parse_system_header(data, size, &header, &length) < 0)
    return 0;
  if (length > size || header.entry_count > kMaxSystemHeaderEntries)
    __builtin_trap();
  if (length != 12u + 3u * header.entry_count) // more than 64 entries: only 64 kept
    return 0;
  std::uint8_t buffer[256];
  std::size_t built = 0;
  if (build_system_header(&header, buffer, sizeof buffer, &built) < 0 || built != length)
    __builtin_trap();
  SystemHeader again;
  if (parse_system_header(buffer, built, &again, &length) < 0 || !(again == header))
    __builtin_trap();
  return 0;
}
