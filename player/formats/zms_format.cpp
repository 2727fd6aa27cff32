// ZMS input: the audio streams of a program stream. Each stream is an ADS
// file cut into private stream 1 packets; its first payload begins with the
// ADS header. Streams are told apart by their whole sub-stream id.
#include <cstring>
#include <set>

#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/progress_steps.h"
#include "player/formats/zms_packets.h"

namespace {

// Lists the stream whose first packet is unit, when its ADS header is
// accepted (a refusal has shown its message). False only on a read error.
bool add_stream(FileReader& file, const FileParams& base, const ZmsUnit& unit, StreamTable& table) {
  std::uint8_t bytes[kHeadBytes];
  const std::int64_t got = file.read_at(unit.payload_position, bytes,
                                        std::min<std::uint64_t>(sizeof bytes, unit.payload_length));
  if (got < 0)
    return false;
  const std::span<const std::uint8_t> head(bytes, static_cast<std::size_t>(got));
  const bool opaque = (unit.sub_stream_id & 0xFFFF0000) == SUBSTREAM_DATA;
  if (opaque && (head.size() < 4 || std::memcmp(head.data(), "KWhd", 4) != 0))
    return true; // data stream 1 without a sound header: opaque data
  FileParams entry = base;
  if (!parse_wuk_header(head, entry))
    return true;
  entry.format = entry.format == FormatKind::WukPcm ? FormatKind::ZmsPcm : FormatKind::ZmsAdpcm;
  entry.stream_number = static_cast<std::uint16_t>(unit.sub_stream_id & 0xFFFF);
  entry.sub_stream_id = unit.sub_stream_id;
  entry.first_payload_position = unit.payload_position + entry.data_offset;
  entry.first_payload_remaining = unit.payload_length - entry.data_offset;
  clamp_data_to_file(entry, entry.first_payload_position);
  table.entries.push_back(entry);
  return true;
}

bool walk_streams(FileReader& file, const WavorySettings& settings, const FileParams& base,
                  StreamTable& table) {
  // A scan size of 0 sets no limit: the whole file is scanned.
  const bool full = settings.zms_full_scan != 0 || settings.zms_scan_size == 0;
  const std::uint64_t total = full ? base.file_size : settings.zms_scan_size;
  std::set<std::uint32_t> seen;
  ProgressSteps progress;
  std::uint64_t p = 0;
  while (table.entries.size() < kMaxStreams) {
    ZmsUnit unit;
    if (!read_zms_unit(file, p, unit)) {
      report_system_error("Unable to read input file.");
      return false;
    }
    if (unit.kind == ZmsUnit::End)
      break;
    if (unit.kind == ZmsUnit::Invalid) {
      report_plain_error("Invalid ZMS format.");
      return false;
    }
    if (unit.audio && seen.insert(unit.sub_stream_id).second &&
        !add_stream(file, base, unit, table)) {
      report_system_error("Unable to read input file.");
      return false;
    }
    p = unit.next;
    if (!full && p >= settings.zms_scan_size)
      break;
    progress.update(p, total);
  }
  return true;
}

} // namespace

bool scan_zms_streams(FileReader& file, const WavorySettings& settings, const FileParams& base,
                      StreamTable& table) {
  return scan_with_progress("Scanning ZMS File...", "ZMS file does not contain an audio stream.",
                            table, [&] { return walk_streams(file, settings, base, table); });
}
