/*
 * Works out what an input file is and fills the session's input record and stream list from it.
 * The first bytes are matched against known tags, then the extension is tried, and whatever is
 * left goes to the raw layout detection. Results gather in local records and reach the session
 * after the last step that can fail. Later calls can switch to another listed stream or move the
 * start of the sound, both by changing session.input.
 */
#include "player/formats/detect.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <utility>

#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"

namespace {

// The size is tested before the bytes are compared, so a head cut short by a small file simply
// does not match.
bool starts_with(std::span<const std::uint8_t> head, std::size_t at, const char* tag) {
  const std::size_t n = std::strlen(tag);
  return head.size() >= at + n && std::memcmp(head.data() + at, tag, n) == 0;
}

// The part of the title after its last "."; empty when it has none.
std::string extension_of(const std::string& title) {
  const std::size_t dot = title.rfind('.');
  return dot == std::string::npos ? std::string() : title.substr(dot + 1);
}

// A pack header (14 bytes and its stuffing) followed by a system header.
bool is_program_stream(std::span<const std::uint8_t> head) {
  static const std::uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA};
  static const std::uint8_t system[] = {0x00, 0x00, 0x01, 0xBB};
  if (head.size() < 14 || std::memcmp(head.data(), pack, 4) != 0)
    return false;
  // The low three bits of byte 13 give the number of stuffing bytes. With 2 of them the system
  // header must start at 16, and the head must hold at least 20 bytes.
  const std::size_t system_at = 14 + (head[13] & 0x07);
  return head.size() >= system_at + 4 && std::memcmp(head.data() + system_at, system, 4) == 0;
}

// Decides the format from the first bytes and the extension, and reads it.
bool read_format(FileReader& file, const WavorySettings& settings,
                 std::span<const std::uint8_t> head, FileParams& params, StreamTable& table) {
  // The extension is used further down, after the tags, so a file with a known tag is read by its
  // content whatever its name.
  const std::string extension = extension_of(params.title);
  if (starts_with(head, 0, "RIFF") && starts_with(head, 8, "WAVE"))
    return parse_wav_header(file, params);
  if (starts_with(head, 0, "FORM") &&
      (starts_with(head, 8, "AIFF") || starts_with(head, 8, "AIFC")))
    return parse_aiff_header(file, head, params);
  if (starts_with(head, 0, "LOMp"))
    return parse_lom_header(head, params);
  if (starts_with(head, 0, "KWhd")) {
    if (!parse_wuk_header(head, params))
      return false;
    // Needs the data_offset set by the parser, so it cannot come earlier.
    clamp_data_to_file(params, params.data_offset);
    return true;
  }
  if (is_program_stream(head))
    return scan_zms_streams(file, settings, params, table);
  // No tag is tested for these two; the extension decides, in upper or lower case.
  if (strcasecmp(extension.c_str(), "vas") == 0)
    return scan_vas_entries(file, params, table);
  if (strcasecmp(extension.c_str(), "stz") == 0)
    return scan_stz_entries(file, params, table);
  return detect_raw_layout(file, settings, params);
}

} // namespace

void show_invalid_format(FormatKind format) {
  const std::string text = std::string("Invalid ") + format_family(format) + " format.";
  show_error_box(text.c_str());
}

void report_plain_error(const char* text) {
  // Cleared so that an error code left by an earlier call is not taken for the cause.
  errno = 0;
  report_system_error(text);
}

void clamp_data_to_file(FileParams& params, std::uint64_t start) {
  // A start beyond the end gives 0 instead of wrapping around. In a file of 1000 bytes with start
  // 44, a length of 2000 becomes 956.
  const std::uint64_t held = params.file_size > start ? params.file_size - start : 0;
  if (params.data_length > held)
    params.data_length = held;
}

bool detect_input_file(AudioSession& session, const std::string& path, const std::string& title) {
  FileParams params;
  params.path = path;
  params.title = title;
  StreamTable table;
  FileReader file;
  if (!file.open(path)) {
    report_system_error("Unable to open input file.");
    return false;
  }
  // A FIFO or a device has no sound to find and may never end.
  if (!file.is_regular()) {
    show_error_box("The input file is not a regular file (it is a FIFO, a device or a folder).");
    return false;
  }
  // Set before read_format, because clamp_data_to_file measures against it.
  params.file_size = file.size();
  std::uint8_t bytes[kHeadBytes];
  const std::int64_t got = file.read_at(0, bytes, sizeof bytes);
  if (got < 0) {
    report_system_error("Unable to read input file.");
    return false;
  }
  // Covers the bytes actually read, which are fewer than kHeadBytes for a small file.
  const std::span<const std::uint8_t> head(bytes, static_cast<std::size_t>(got));
  if (!read_format(file, session.settings, head, params, table))
    return false;
  if (table.entries.empty() && params.data_length == 0) {
    show_error_box("The input file holds no sound.");
    return false;
  }
  if (!file.close()) {
    report_system_error("Unable to close input file.");
    return false;
  }
  // The first entry is copied before the table is moved away; the other order would read an
  // emptied list. selected is still 0 in the new table, which matches that entry.
  session.input = table.entries.empty() ? std::move(params) : table.entries.front();
  session.streams = std::move(table);
  return true;
}

bool select_stream(AudioSession& session, std::size_t index) {
  if (index >= session.streams.entries.size())
    return false;
  session.streams.selected = static_cast<std::uint16_t>(index);
  // A copy: later changes to session.input do not reach the list, and selecting the entry again
  // brings back its listed values.
  session.input = session.streams.entries[index];
  return true;
}

bool apply_header_skip(AudioSession& session) {
  FileParams& input = session.input;
  FileReader file;
  if (!file.open(input.path)) {
    report_system_error("Unable to open input file.");
    return false;
  }
  // The size is taken afresh, and the record changes only once the file has closed without error.
  const std::uint64_t size = file.size();
  if (!file.close()) {
    report_system_error("Unable to close input file.");
    return false;
  }
  input.file_size = size;
  input.data_offset = input.header_skip;
  input.data_length = size > input.header_skip ? size - input.header_skip : 0;
  return true;
}
