// VAS input: an archive of entries, each a 2048-byte header (data size at
// 0, sampling rate at 4, little endian) and that many bytes of stereo ADPCM
// with interleave 0x200.
#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/progress_steps.h"
#include "player/formats/stream_layout.h"

namespace {

constexpr std::uint64_t kEntryHeaderBytes = 2048;
constexpr std::uint32_t kVasInterleave = 0x200;

bool walk_entries(FileReader& file, const FileParams& base, StreamTable& table) {
  ProgressSteps progress;
  std::uint64_t p = 0;
  while (p < base.file_size && table.entries.size() < kMaxStreams) {
    std::uint8_t head[8];
    const std::int64_t got = file.read_at(p, head, sizeof head);
    if (got < 0) {
      report_system_error("Unable to read input file.");
      return false;
    }
    if (got < static_cast<std::int64_t>(sizeof head))
      break; // a cut header holds no entry
    FileParams entry = base;
    entry.format = FormatKind::VasAdpcm;
    entry.stream_number = static_cast<std::uint16_t>(table.entries.size());
    entry.sample_rate = get_le32(head + 4);
    entry.bits = 16;
    entry.channels = 2;
    entry.interleave = kVasInterleave;
    entry.data_offset = entry.header_skip = p + kEntryHeaderBytes;
    entry.data_length = get_le32(head);
    if (!stream_layout_valid(entry)) {
      show_invalid_format(entry.format);
      return false;
    }
    p += kEntryHeaderBytes + entry.data_length;
    clamp_data_to_file(entry, entry.data_offset);
    table.entries.push_back(entry);
    progress.update(p, base.file_size);
  }
  if (table.entries.empty()) {
    show_error_box("VAS file does not contain an audio stream.");
    return false;
  }
  return true;
}

} // namespace

bool scan_vas_entries(FileReader& file, const FileParams& base, StreamTable& table) {
  progress_begin("Scanning VAS File...");
  const bool ok = walk_entries(file, base, table);
  progress_end();
  return ok;
}
