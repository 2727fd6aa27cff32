/*
 * Reads and checks the header of a DUV file and hands back a record that owns the file, rewound to
 * its start. The record goes to the caller only after the last step that can fail.
 */
#include "engine/info/duv_header.h"

#include "engine/video/duv_format.h"

EngineResult duv_read_header(const char* path, DuvFileInfo** info) {
  *info = nullptr;
  EngineFile* file = nullptr;
  EngineResult result = open_read(path, &file);
  return result < 0 ? result : duv_read_header_file(file, info);
}

EngineResult duv_read_header_file(EngineFile* file, DuvFileInfo** info) {
  *info = nullptr;
  // Owned before the allocation, so running out of memory closes the file too.
  EngineFilePtr owned(file);
  DuvFileInfoPtr made(record_new<DuvFileInfo>());
  if (made == nullptr)
    return ERR_OUT_OF_MEMORY;
  made->file = std::move(owned);
  DuvHeaderBytes bytes{};
  std::size_t got = 0;
  EngineResult result = file_read_full(file, bytes.data(), bytes.size(), &got);
  if (result < 0)
    return result;
  DuvHeader header{};
  // A file that ends early can pass the read with a smaller count, so the length is tested before
  // the bytes are unpacked.
  if (got < bytes.size() || !duv_header_unpack(bytes.data(), &header))
    return ERR_INVALID_DUV_FILE;
  result = file_seek(file, 0, SeekOrigin::start);
  if (result < 0)
    return result;
  made->size = header.size;
  made->width = header.width;
  made->height = header.height;
  made->frame_count = header.frame_count;
  *info = made.release();
  return 0;
}

void duv_info_release(DuvFileInfo* info) { record_free(info); }
