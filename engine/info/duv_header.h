// Reading the header of a DUV file for its information report.
#pragma once

#include <cstdint>

#include "engine/engine_file.h"
#include "engine/record.h"

// The header of an open DUV file; the file stands at offset 0.
struct DuvFileInfo {
  EngineFilePtr file;
  std::uint32_t size;   // the size field: the file length minus 8
  std::uint32_t width;  // pixels
  std::uint32_t height; // pixels
  std::uint32_t frame_count;
};

// Opens path and reads its 16-byte header. ERR_INVALID_DUV_FILE when the file
// does not begin with "duvm" or is too short to hold the header; else only
// allocation and file errors. On failure the file is closed and *info null.
EngineResult duv_read_header(const char* path, DuvFileInfo** info);
// The same over a file already open at its start, which the record takes over
// (closed on failure too).
EngineResult duv_read_header_file(EngineFile* file, DuvFileInfo** info);
// Closes the file and frees the record; null is allowed.
void duv_info_release(DuvFileInfo* info);

using DuvFileInfoPtr = RecordPtr<DuvFileInfo, duv_info_release>;
