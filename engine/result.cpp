/*
 * Turns engine result codes into text by indexing a fixed table, and formats a fallback message
 * for a number the table does not cover.
 */
#include "engine/result.h"

#include <array>
#include <cstdio>

namespace {

// Messages of the codes -100 .. -69, in that order.
constexpr std::array<const char*, 32> kMessages = {
    "invalid parameter",           // -100
    "file already exist",          // -99
    "file not exist",              // -98
    "access denied",               // -97
    "out of memory",               // -96
    "disk full",                   // -95
    "file write error",            // -94
    "file read error",             // -93
    "operation failed",            // -92
    "invalid wave file",           // -91
    "invalid audio file",          // -90
    "invalid audio file",          // -89
    "invalid audio format",        // -88
    "invalid aiff file",           // -87
    "invalid program stream file", // -86
    "invalid program stream file", // -85
    "output buffer full",          // -84
    "invalid program stream file", // -83
    "operation aborted",           // -82
    "invalid program stream file", // -81
    "invalid program stream file", // -80
    "invalid program stream file", // -79
    "invalid program stream file", // -78
    "invalid program stream file", // -77
    "rate limit over",             // -76
    "multiplex operation error",   // -75
    "invalid video stream",        // -74
    "video stream not compliant",  // -73
    "invalid HEK streaming file",  // -72
    "invalid DUV streaming file",  // -71
    "invalid data file",           // -70
    "not implement",               // -69
};

} // namespace

const char* result_message(EngineResult code) {
  // The codes run without a gap from -100 to -69, so the distance from -100 is the index: -84
  // gives entry 16, "output buffer full". A code added outside that range needs both the table and
  // this test extended.
  if (code >= ERR_INVALID_PARAMETER && code <= ERR_NOT_IMPLEMENTED)
    return kMessages[static_cast<std::size_t>(code - ERR_INVALID_PARAMETER)];
  // Zero and positive results land here too, so 2 reads "unknown error code = 2". The longest
  // text, for -2147483648, takes 32 characters and a terminator, which fits.
  static char unknown[48];
  std::snprintf(unknown, sizeof unknown, "unknown error code = %d", static_cast<int>(code));
  return unknown;
}
