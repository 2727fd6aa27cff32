// Result codes of every engine operation and their user-facing messages.
#pragma once

#include <cstdint>

// 0 success, positive a success with an operation-specific meaning, negative an error.
using EngineResult = std::int32_t;

// file_read found no byte to read.
inline constexpr EngineResult RESULT_END_OF_FILE = 2;

inline constexpr EngineResult ERR_INVALID_PARAMETER = -100;
inline constexpr EngineResult ERR_FILE_ALREADY_EXIST = -99;
inline constexpr EngineResult ERR_FILE_NOT_EXIST = -98;
inline constexpr EngineResult ERR_ACCESS_DENIED = -97;
inline constexpr EngineResult ERR_OUT_OF_MEMORY = -96;
inline constexpr EngineResult ERR_DISK_FULL = -95;
inline constexpr EngineResult ERR_FILE_WRITE = -94;
inline constexpr EngineResult ERR_FILE_READ = -93;
inline constexpr EngineResult ERR_OPERATION_FAILED = -92;
inline constexpr EngineResult ERR_INVALID_WAVE_FILE = -91;
inline constexpr EngineResult ERR_AUDIO_FILE_RESERVED = -90;
inline constexpr EngineResult ERR_INVALID_AUDIO_FILE = -89;
inline constexpr EngineResult ERR_INVALID_AUDIO_FORMAT = -88;
inline constexpr EngineResult ERR_INVALID_AIFF_FILE = -87;
inline constexpr EngineResult ERR_PS_PACK_START = -86;
inline constexpr EngineResult ERR_PS_PES_START = -85;
inline constexpr EngineResult ERR_BUFFER_FULL = -84;
inline constexpr EngineResult ERR_PS_RESERVED = -83;
inline constexpr EngineResult ERR_ABORTED = -82;
inline constexpr EngineResult ERR_PS_MARKER_BIT = -81;
inline constexpr EngineResult ERR_PS_SYSTEM_START = -80;
inline constexpr EngineResult ERR_PS_PTS_PREFIX = -79;
inline constexpr EngineResult ERR_PS_DTS_PREFIX = -78;
inline constexpr EngineResult ERR_PS_PSTD_PREFIX = -77;
inline constexpr EngineResult ERR_RATE_LIMIT_OVER = -76;
inline constexpr EngineResult ERR_MULTIPLEX = -75;
inline constexpr EngineResult ERR_INVALID_VIDEO_STREAM = -74;
inline constexpr EngineResult ERR_VIDEO_NOT_COMPLIANT = -73;
inline constexpr EngineResult ERR_INVALID_HEK_FILE = -72;
inline constexpr EngineResult ERR_INVALID_DUV_FILE = -71;
inline constexpr EngineResult ERR_INVALID_DATA_FILE = -70;
inline constexpr EngineResult ERR_NOT_IMPLEMENTED = -69;

// The message of a code; for a code outside the table "unknown error code = %d",
// formatted into a static buffer that stays valid until the next such call.
const char* result_message(EngineResult code);
