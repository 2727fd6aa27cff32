// STZ input: an archive of entries, each a 2048-byte header (sampling rate
// at 4) followed by 2048-byte blocks of stereo ADPCM with interleave 0x800.
// A block belongs to the entry while its 16-bit word at 0x30 is not zero;
// the first block where it is zero is the next entry's header.
#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/progress_steps.h"
#include "player/formats/stream_layout.h"

namespace {

constexpr std::uint64_t kSectorBytes = 2048;
constexpr std::uint64_t kMarkOffset = 0x30;
constexpr std::uint32_t kStzInterleave = 0x800;

// The end of the entry's blocks from start on: the first sector whose mark
// is zero, or the end of the file. -1 on a read error.
std::int64_t end_of_blocks(FileReader& file, std::uint64_t start, std::uint64_t file_size) {
  std::uint64_t q = start;
  while (q < file_size) {
    std::uint8_t mark[2];
    const std::int64_t got = file.read_at(q + kMarkOffset, mark, sizeof mark);
    if (got < 0)
      return -1;
    if (got < 2)
      return static_cast<std::int64_t>(file_size); // a cut last block still belongs
    if (get_le16(mark) == 0)
      break;
    q += kSectorBytes;
  }
  return static_cast<std::int64_t>(q);
}

bool walk_entries(FileReader& file, const FileParams& base, StreamTable& table) {
  ProgressSteps progress;
  std::uint64_t p = 0;
  while (p < base.file_size && table.entries.size() < kMaxStreams) {
    std::uint8_t head[8];
    std::int64_t got = file.read_at(p, head, sizeof head);
    const std::int64_t end = got < 0 ? -1 : end_of_blocks(file, p + kSectorBytes, base.file_size);
    if (end < 0) {
      report_system_error("Unable to read input file.");
      return false;
    }
    if (got < static_cast<std::int64_t>(sizeof head))
      break; // a cut header holds no entry
    FileParams entry = base;
    entry.format = FormatKind::StzAdpcm;
    entry.stream_number = static_cast<std::uint16_t>(table.entries.size());
    entry.sample_rate = get_le32(head + 4);
    entry.bits = 16;
    entry.channels = 2;
    entry.interleave = kStzInterleave;
    entry.data_offset = entry.header_skip = p + kSectorBytes;
    if (!stream_layout_valid(entry)) {
      show_invalid_format(entry.format);
      return false;
    }
    const auto q = static_cast<std::uint64_t>(end);
    entry.data_length = q > entry.data_offset ? q - entry.data_offset : 0;
    clamp_data_to_file(entry, entry.data_offset);
    table.entries.push_back(entry);
    p = std::max(q, entry.data_offset);
    progress.update(p, base.file_size);
  }
  if (table.entries.empty()) {
    show_error_box("STZ file does not contain an audio stream.");
    return false;
  }
  return true;
}

} // namespace

bool scan_stz_entries(FileReader& file, const FileParams& base, StreamTable& table) {
  progress_begin("Scanning STZ File...");
  const bool ok = walk_entries(file, base, table);
  progress_end();
  return ok;
}
