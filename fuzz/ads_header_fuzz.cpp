// The ADS header reader over any file: accepted files come back positioned
// at their start with both chunk identifiers in place.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/audio/ads_file.h"
#include "engine/temp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TempFile input;
  if (input.create() < 0 || file_write_all(input.file(), data, size) < 0)
    return 0;
  AdsFileInfo* info = nullptr;
  if (ads_read_header(input.path().c_str(), &info) < 0) {
    if (info != nullptr)
      __builtin_trap();
    return 0;
  }
  std::int64_t at = -1;
  if (size < kAdsHeaderSize || std::memcmp(data, "KWhd", 4) != 0 ||
      std::memcmp(data + 32, "KWbd", 4) != 0 || file_tell(info->file, &at) < 0 || at != 0)
    __builtin_trap();
  ads_byte_rate(info);
  ads_file_info_release(info);
  return 0;
}
