// Which kind of media file a path holds: by its first four bytes, else by
// its extension; and the caption the front ends show for each kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/engine_file.h"
#include "engine/result.h"

enum FileKind : std::uint32_t {
  FILE_KIND_UNKNOWN = 0,
  FILE_KIND_ADS = 1,        // "KWhd"
  FILE_KIND_DUV = 2,        // "duvm"
  FILE_KIND_ZMS = 3,        // 00 00 01 BA, a pack start code
  FILE_KIND_WAVE = 4,       // "RIFF"
  FILE_KIND_AIFF = 5,       // "FORM"
  FILE_KIND_MPEG_VIDEO = 6, // 00 00 01 B3, a sequence header code
};

// The kind of a file by its first four bytes; FILE_KIND_UNKNOWN when they
// match none or the file is shorter. Only a failure to open or read the file
// is an error (*kind unknown then).
EngineResult detect_file_kind(const char* path, FileKind* kind);
// The same for a file just opened, which is left as if nothing had been read
// (file_peek_start), so one open file serves detection and the report alike.
EngineResult detect_open_file_kind(EngineFile* file, FileKind* kind);
// The kind that size leading bytes announce (fewer than four: unknown).
FileKind file_kind_of_bytes(const std::uint8_t* bytes, std::size_t size);
// The kind an extension stands for, compared without regard to case: "ads",
// "wav", "aif", "aiff", "duv", "m2v", "zms"; anything else unknown.
FileKind file_kind_of_extension(const char* path);
// The kind a kind option names, compared exactly: "ads", "wave", "aiff",
// "duv", "video", "zms"; anything else unknown.
FileKind file_kind_of_option(std::string_view option);
// The title of a kind's report ("check wave file", ...); "" for unknown.
const char* file_kind_caption(FileKind kind);
