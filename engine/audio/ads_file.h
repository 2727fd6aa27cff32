// The ADS streaming sound file: a 40-byte header ("KWhd" chunk of 24 bytes,
// then the 8-byte head of the "KWbd" chunk) and a body of interleave units.
// All header numbers are unsigned 32-bit little endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_file.h"
#include "engine/result.h"

inline constexpr std::size_t kAdsHeaderSize = 40;
// Bytes from offset 8 up to the "KWbd" identifier; the only value written.
inline constexpr std::uint32_t kAdsHeaderChunkSize = 24;
// A loop block address meaning "no loop".
inline constexpr std::uint32_t kAdsNoLoop = 0xFFFFFFFF;

// Data formats of the body.
inline constexpr std::uint32_t ADS_FORMAT_PCM_BIG_ENDIAN = 0x00; // read, never written
inline constexpr std::uint32_t ADS_FORMAT_PCM = 0x01;            // 16-bit little endian
inline constexpr std::uint32_t ADS_FORMAT_ADPCM = 0x10;          // 16-byte 4-bit blocks

// The header fields, in file order.
struct AdsHeader {
  std::uint32_t format;
  std::uint32_t sampling_rate;   // Hz
  std::uint32_t channels;        // 1 or 2
  std::uint32_t interleave_size; // bytes of one channel in one interleave unit
  std::uint32_t loop_start;      // block address, kAdsNoLoop for none
  std::uint32_t loop_end;        // block address, kAdsNoLoop for none
  std::uint32_t body_size;       // bytes of body after the header
};

// The header of an open ADS file; file is positioned at offset 0.
struct AdsFileInfo : AdsHeader {
  EngineFile* file;
};

// Lays out the 40 header bytes: "KWhd", 24, the six fields, "KWbd", body size.
void ads_header_write(const AdsHeader& header, std::uint8_t out[kAdsHeaderSize]);

// Opens an existing ADS file and reads its header. Only the two chunk
// identifiers are checked; a file too short to hold them is no ADS file
// either (ERR_INVALID_HEK_FILE). On failure the file is closed and *info is null.
EngineResult ads_read_header(const char* path, AdsFileInfo** info);
// The same over a file already open at its start, which the record takes over
// (closed on failure too).
EngineResult ads_read_header_file(EngineFile* file, AdsFileInfo** info);
// Closes the file of the record and frees it; null is allowed.
void ads_file_info_release(AdsFileInfo* info);

// Bytes per second of the body: channels x rate x 2 for PCM formats,
// (channels x rate x 32) / 56 for ADPCM, in wrapping unsigned 32-bit arithmetic.
std::uint32_t ads_byte_rate(const AdsHeader* header);
