// VAS input: an archive of entries, each a 2048-byte header (data size at
// 0, sampling rate at 4, little endian) and that many bytes of stereo ADPCM
// with interleave 0x200. The next entry starts right after the data.
#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"

namespace {

constexpr std::uint64_t kEntryHeaderBytes = 2048;

bool vas_extent(FileReader&, std::uint64_t position, const std::uint8_t* head, std::uint64_t,
                ArchiveExtent& extent) {
  extent.data_offset = position + kEntryHeaderBytes;
  extent.data_length = get_le32(head);
  extent.next = extent.data_offset + extent.data_length;
  return true;
}

constexpr ArchiveLayout kVasLayout = {FormatKind::VasAdpcm, 0x200, "Scanning VAS File...",
                                      "VAS file does not contain an audio stream.", vas_extent};

} // namespace

bool scan_vas_entries(FileReader& file, const FileParams& base, StreamTable& table) {
  return scan_archive(file, base, table, kVasLayout);
}
