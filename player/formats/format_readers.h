// The readers of each input format's header or stream list, used by
// detection. Each shows its own message and returns false on a refusal.
// head holds the bytes read at the start of the file (at most 96); the
// header readers take no field from beyond them, except those of WAV and
// AIFF, which walk the file's chunks.
#pragma once

#include <cstdint>
#include <span>

#include "player/formats/file_params.h"
#include "player/formats/file_reader.h"
#include "player/formats/player_hooks.h"
#include "player/formats/wavory_settings.h"

inline constexpr std::size_t kHeadBytes = 96;

// WAV and AIFF walk their chunks through file; params.file_size is set.
bool parse_wav_header(FileReader& file, FileParams& params);
// head holds "FORM" and the form type ("AIFF" or "AIFC") at 8.
bool parse_aiff_header(FileReader& file, std::span<const std::uint8_t> head, FileParams& params);
bool parse_lom_header(std::span<const std::uint8_t> head, FileParams& params);
// Also reads the ADS header at the start of each ZMS audio stream. Sets the
// format, layout, data offset and the body size as data length.
bool parse_wuk_header(std::span<const std::uint8_t> head, FileParams& params);

// The multi-stream formats fill table with one entry per stream, each a
// copy of base (path, title, file size) with the stream's own fields.
bool scan_zms_streams(FileReader& file, const WavorySettings& settings, const FileParams& base,
                      StreamTable& table);
bool scan_vas_entries(FileReader& file, const FileParams& base, StreamTable& table);
bool scan_stz_entries(FileReader& file, const FileParams& base, StreamTable& table);
// Guesses the layout of a file without a known header; always succeeds
// unless a read fails.
bool detect_raw_layout(FileReader& file, const WavorySettings& settings, FileParams& params);

// Shows "Invalid <family> format." for the format.
void show_invalid_format(FormatKind format);
// A report_system_error for a failure that is no system error (no reason).
void report_plain_error(const char* text);
// Limits the data length to what the file holds from start on.
void clamp_data_to_file(FileParams& params, std::uint64_t start);

// Where one archive entry's sound lies.
struct ArchiveExtent {
  std::uint64_t data_offset = 0;
  std::uint64_t data_length = 0;
  std::uint64_t next = 0; // where the next entry starts, past position
};

// An archive format: entries of stereo ADPCM, each behind a header whose
// first 8 bytes hold a size (at 0) and the sampling rate (at 4).
struct ArchiveLayout {
  FormatKind format;
  std::uint32_t interleave;
  const char* caption;      // of the progress window
  const char* none_message; // for an archive without entries
  // The extent of the entry whose header is at position; false on a read
  // error (errno set).
  bool (*extent)(FileReader& file, std::uint64_t position, const std::uint8_t* head,
                 std::uint64_t file_size, ArchiveExtent& extent);
};

// Lists the entries of an archive (at most kMaxStreams), each a copy of
// base with its own fields and its data limited to the file. A rate no
// stream can have refuses the whole archive.
bool scan_archive(FileReader& file, const FileParams& base, StreamTable& table,
                  const ArchiveLayout& layout);

// Runs a scan for streams behind the progress window; a scan that lists
// none fails with none_message.
template <typename Walk>
bool scan_with_progress(const char* caption, const char* none_message, const StreamTable& table,
                        Walk walk) {
  progress_begin(caption);
  bool ok = walk();
  if (ok && table.entries.empty()) {
    show_error_box(none_message);
    ok = false;
  }
  progress_end();
  return ok;
}
