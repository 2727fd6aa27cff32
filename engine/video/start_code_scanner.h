// A forward-only reader of MPEG video files that finds start codes with a
// byte matcher and reads the few header fields that follow them bit by bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine_file.h"
#include "engine/record.h"

// Bytes read from the file at a time.
inline constexpr std::size_t kScannerBufferSize = 65536;

struct StartCodeScanner {
  EngineFilePtr file;
  std::uint64_t size = 0;           // length of the file (0 when size_known is false)
  bool size_known = false;          // a regular file; a pipe's length shows only at its end
  std::vector<std::uint8_t> buffer; // kScannerBufferSize bytes
  std::size_t fill = 0;             // valid bytes in buffer
  std::size_t position = 0;         // next unread byte in buffer
  std::uint64_t buffer_offset = 0;  // file offset of buffer[0]
  int state = 0;                    // matcher: zero bytes just read (0 to 2), 3 after 00 00 01
  std::uint8_t bit_cache = 0;       // the byte bits are being read from
  int bits_left = 0;                // unread bits of bit_cache
};

// Opens path for scanning from offset 0 and takes its length.
// ERR_OUT_OF_MEMORY or the file's error, *scanner null then.
EngineResult scanner_open(const char* path, StartCodeScanner** scanner);
// The same over a file already open at its start, which the scanner takes
// over (and closes, also on failure).
EngineResult scanner_open_file(EngineFile* file, StartCodeScanner** scanner);
// Reads on until the bytes 00 00 01 xx have been read and gives 0x100 + xx;
// the scanner then stands behind the start code. RESULT_END_OF_FILE when the
// file ends first, or a read error.
EngineResult scanner_next_start_code(StartCodeScanner* scanner, std::uint32_t* code);
// The next n bits (1 to 32), most significant first, from the byte after the
// last start code or bits read. RESULT_END_OF_FILE (value 0) when the file
// ends first, or a read error.
EngineResult scanner_read_bits(StartCodeScanner* scanner, int n, std::uint32_t* value);
// Bytes consumed since the file was opened.
std::uint64_t scanner_bytes_read(const StartCodeScanner* scanner);
// Closes the file and frees the scanner; null is allowed.
void scanner_close(StartCodeScanner* scanner);

using StartCodeScannerPtr = RecordPtr<StartCodeScanner, scanner_close>;
