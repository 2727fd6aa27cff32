/*
 * Converts between the 40 bytes at the start of an ADS file and an AdsHeader, and works out the
 * body's data rate. A read by path opens the file and hands it to the open-file reader, which
 * fills a heap record through the two chunk checks and rewinds. The file has one owner at each
 * step, first a guard and then the record, so each error return closes it. Writing uses the same
 * byte offsets as reading, so a layout change must touch both.
 */
#include "engine/audio/ads_file.h"

#include <cstring>

#include "engine/byte_order.h"
#include "engine/record.h"

namespace {

constexpr char kHeaderChunkId[4] = {'K', 'W', 'h', 'd'};
constexpr char kBodyChunkId[4] = {'K', 'W', 'b', 'd'};
constexpr std::size_t kHeaderChunkBytes = 32; // "KWhd", size and six fields
constexpr std::size_t kBodyHeadBytes = 8;     // "KWbd" and the body size

// Reads size bytes and checks that they start with id.
EngineResult read_chunk(EngineFile* file, std::uint8_t* bytes, std::size_t size, const char* id) {
  std::size_t got = 0;
  EngineResult r = file_read_full(file, bytes, size, &got);
  if (r < 0)
    return r;
  // The length is tested first because a short read can succeed and leave the rest of bytes unset.
  return (got == size && std::memcmp(bytes, id, 4) == 0) ? 0 : ERR_INVALID_HEK_FILE;
}

EngineResult read_fields(EngineFile* file, AdsHeader* header) {
  std::uint8_t bytes[kAdsHeaderSize];
  EngineResult r = read_chunk(file, bytes, kHeaderChunkBytes, kHeaderChunkId);
  // The second chunk lands right behind the first, so the offsets below count from the start of
  // the file: the body size sits at 32 + 4 = 36.
  if (r == 0)
    r = read_chunk(file, bytes + kHeaderChunkBytes, kBodyHeadBytes, kBodyChunkId);
  if (r < 0)
    return r;
  header->format = load_le32(bytes + 8);
  header->sampling_rate = load_le32(bytes + 12);
  header->channels = load_le32(bytes + 16);
  header->interleave_size = load_le32(bytes + 20);
  header->loop_start = load_le32(bytes + 24);
  header->loop_end = load_le32(bytes + 28);
  header->body_size = load_le32(bytes + 36);
  // A failed rewind fails the whole header read.
  return file_seek(file, 0, SeekOrigin::start);
}

} // namespace

void ads_header_write(const AdsHeader& header, std::uint8_t out[kAdsHeaderSize]) {
  std::memcpy(out, kHeaderChunkId, 4);
  store_le32(out + 4, kAdsHeaderChunkSize);
  store_le32(out + 8, header.format);
  store_le32(out + 12, header.sampling_rate);
  store_le32(out + 16, header.channels);
  store_le32(out + 20, header.interleave_size);
  store_le32(out + 24, header.loop_start);
  store_le32(out + 28, header.loop_end);
  std::memcpy(out + 32, kBodyChunkId, 4);
  store_le32(out + 36, header.body_size);
}

EngineResult ads_read_header(const char* path, AdsFileInfo** info) {
  *info = nullptr;
  EngineFile* file = nullptr;
  EngineResult r = open_read(path, &file);
  return r < 0 ? r : ads_read_header_file(file, info);
}

EngineResult ads_read_header_file(EngineFile* file, AdsFileInfo** info) {
  *info = nullptr;
  EngineFilePtr owned(file);
  RecordPtr<AdsFileInfo, ads_file_info_release> record(record_new<AdsFileInfo>());
  if (!record)
    return ERR_OUT_OF_MEMORY;
  // From here the record's release function closes the file; the guard must let go or it would be
  // closed twice.
  record->file = owned.release();
  EngineResult r = read_fields(record->file, record.get());
  if (r < 0)
    return r;
  *info = record.release();
  return 0;
}

void ads_file_info_release(AdsFileInfo* info) {
  if (info == nullptr)
    return;
  file_close(info->file);
  record_free(info);
}

std::uint32_t ads_byte_rate(const AdsHeader* header) {
  std::uint32_t frames = header->channels * header->sampling_rate;
  // 28 samples of 2 bytes (56) become one 16-byte block, hence 2 x 16 / 56. The product comes
  // first, since 32 / 56 alone is 0 in integers: 2 channels at 48000 Hz give 3072000 / 56 = 54857,
  // against 192000 for PCM.
  if (header->format == ADS_FORMAT_ADPCM)
    return frames * 32 / 56;
  return frames * 2;
}
