#include "engine/audio/ads_file.h"

#include <cstring>

#include "engine/record.h"

namespace {

constexpr char kHeaderChunkId[4] = {'K', 'W', 'h', 'd'};
constexpr char kBodyChunkId[4] = {'K', 'W', 'b', 'd'};
constexpr std::size_t kHeaderChunkBytes = 32; // "KWhd", size and six fields
constexpr std::size_t kBodyHeadBytes = 8;     // "KWbd" and the body size

void put_u32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Reads size bytes and checks that they start with id.
EngineResult read_chunk(EngineFile* file, std::uint8_t* bytes, std::size_t size, const char* id) {
  std::size_t got = 0;
  EngineResult r = file_read_full(file, bytes, size, &got);
  if (r < 0)
    return r;
  return (got == size && std::memcmp(bytes, id, 4) == 0) ? 0 : ERR_INVALID_HEK_FILE;
}

EngineResult read_fields(EngineFile* file, AdsHeader* header) {
  std::uint8_t bytes[kAdsHeaderSize];
  EngineResult r = read_chunk(file, bytes, kHeaderChunkBytes, kHeaderChunkId);
  if (r == 0)
    r = read_chunk(file, bytes + kHeaderChunkBytes, kBodyHeadBytes, kBodyChunkId);
  if (r < 0)
    return r;
  header->format = get_u32(bytes + 8);
  header->sampling_rate = get_u32(bytes + 12);
  header->channels = get_u32(bytes + 16);
  header->interleave_size = get_u32(bytes + 20);
  header->loop_start = get_u32(bytes + 24);
  header->loop_end = get_u32(bytes + 28);
  header->body_size = get_u32(bytes + 36);
  return file_seek(file, 0, SeekOrigin::start);
}

} // namespace

void ads_header_write(const AdsHeader& header, std::uint8_t out[kAdsHeaderSize]) {
  std::memcpy(out, kHeaderChunkId, 4);
  put_u32(out + 4, kAdsHeaderChunkSize);
  put_u32(out + 8, header.format);
  put_u32(out + 12, header.sampling_rate);
  put_u32(out + 16, header.channels);
  put_u32(out + 20, header.interleave_size);
  put_u32(out + 24, header.loop_start);
  put_u32(out + 28, header.loop_end);
  std::memcpy(out + 32, kBodyChunkId, 4);
  put_u32(out + 36, header.body_size);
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
  if (header->format == ADS_FORMAT_ADPCM)
    return frames * 32 / 56;
  return frames * 2;
}
