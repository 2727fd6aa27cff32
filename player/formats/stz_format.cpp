// STZ input: an archive of entries, each a 2048-byte header (sampling rate
// at 4) followed by 2048-byte blocks of stereo ADPCM with interleave 0x800.
// A block belongs to the entry while its 16-bit word at 0x30 is not zero;
// the first block where it is zero is the next entry's header.
#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"

namespace {

constexpr std::uint64_t kSectorBytes = 2048;
constexpr std::uint64_t kMarkOffset = 0x30;

bool stz_extent(FileReader& file, std::uint64_t position, const std::uint8_t*,
                std::uint64_t file_size, ArchiveExtent& extent) {
  const std::uint64_t start = position + kSectorBytes;
  std::uint64_t q = start;
  while (q < file_size) {
    std::uint8_t mark[2];
    const std::int64_t got = file.read_at(q + kMarkOffset, mark, sizeof mark);
    if (got < 0)
      return false;
    if (got < 2) {
      q = file_size; // a cut last block still belongs
      break;
    }
    if (get_le16(mark) == 0)
      break;
    q += kSectorBytes;
  }
  extent.data_offset = start;
  extent.data_length = q - start;
  extent.next = q;
  return true;
}

constexpr ArchiveLayout kStzLayout = {FormatKind::StzAdpcm, 0x800, "Scanning STZ File...",
                                      "STZ file does not contain an audio stream.", stz_extent};

} // namespace

bool scan_stz_entries(FileReader& file, const FileParams& base, StreamTable& table) {
  return scan_archive(file, base, table, kStzLayout);
}
