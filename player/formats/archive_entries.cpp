// The entry walk VAS and STZ archives share: header after header, each
// entry listed with its rate and where its sound lies.
#include "player/formats/byte_order.h"
#include "player/formats/format_readers.h"
#include "player/formats/progress_steps.h"
#include "player/formats/stream_layout.h"

namespace {

constexpr std::size_t kEntryHeadBytes = 8;

// Lists the entry; false when its rate refuses the archive.
bool add_entry(StreamTable& table, const FileParams& base, const ArchiveLayout& layout,
               std::uint32_t sample_rate, const ArchiveExtent& extent) {
  FileParams entry = base;
  entry.format = layout.format;
  // The entry is not in the table yet, so the current size is its index, counted from 0.
  entry.stream_number = static_cast<std::uint16_t>(table.entries.size());
  entry.sample_rate = sample_rate;
  entry.bits = 16;
  entry.channels = 2;
  entry.interleave = layout.interleave;
  entry.data_offset = entry.header_skip = extent.data_offset;
  entry.data_length = extent.data_length;
  // Checked before the push, so a refused entry stays out; those listed earlier remain in the
  // table.
  if (!stream_layout_valid(entry)) {
    show_invalid_format(layout.format);
    return false;
  }
  clamp_data_to_file(entry, entry.data_offset);
  table.entries.push_back(entry);
  return true;
}

bool walk_entries(FileReader& file, const FileParams& base, StreamTable& table,
                  const ArchiveLayout& layout) {
  ProgressSteps progress;
  std::uint64_t p = 0;
  // A pass that goes on has added one entry, so the kMaxStreams limit ends the walk even if the
  // next position did not advance.
  while (p < base.file_size && table.entries.size() < kMaxStreams) {
    std::uint8_t head[kEntryHeadBytes];
    const std::int64_t got = file.read_at(p, head, sizeof head);
    if (got >= 0 && got < static_cast<std::int64_t>(sizeof head))
      break; // a cut header holds no entry
    ArchiveExtent extent;
    // The failed read is tested first, so the layout never gets an unfilled head; an extent it
    // cannot give is reported the same way.
    if (got < 0 || !layout.extent(file, p, head, base.file_size, extent)) {
      report_system_error("Unable to read input file.");
      return false;
    }
    // Bytes 4 to 7 of the head hold the rate, low byte first.
    if (!add_entry(table, base, layout, get_le32(head + 4), extent))
      return false;
    p = extent.next;
    progress.update(p, base.file_size);
  }
  return true;
}

} // namespace

bool scan_archive(FileReader& file, const FileParams& base, StreamTable& table,
                  const ArchiveLayout& layout) {
  // The walk holds these arguments by reference, so it has to run before this call returns.
  return scan_with_progress(layout.caption, layout.none_message, table,
                            [&] { return walk_entries(file, base, table, layout); });
}
