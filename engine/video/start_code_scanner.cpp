#include "engine/video/start_code_scanner.h"

#include <algorithm>
#include <cstring>

namespace {

// The matcher state once a whole prefix 00 00 01 has been read.
constexpr int kPrefixRead = 3;

// Makes sure an unread byte is in the buffer. RESULT_END_OF_FILE at the end.
EngineResult refill(StartCodeScanner* scanner) {
  if (scanner->position < scanner->fill)
    return 0;
  scanner->buffer_offset += scanner->fill;
  scanner->position = 0;
  scanner->fill = 0;
  std::size_t got = 0;
  EngineResult result =
      file_read(scanner->file.get(), scanner->buffer.data(), scanner->buffer.size(), &got);
  scanner->fill = got;
  return result;
}

// Sixteen bytes at a time, in the compiler's portable vector type.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::ptrdiff_t kLaneCount = 16;

Lanes load_lanes(const std::uint8_t* bytes) {
  Lanes lanes;
  std::memcpy(&lanes, bytes, sizeof lanes);
  return lanes;
}

// True when a prefix 00 00 01 begins at one of the 16 bytes from at (which
// needs 18 readable bytes).
bool lanes_hold_prefix(const std::uint8_t* at) {
  const auto hits = (load_lanes(at) == 0) & (load_lanes(at + 1) == 0) & (load_lanes(at + 2) == 1);
  std::uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The first 00 00 01 that lies wholly in [from, end), or null.
const std::uint8_t* find_prefix(const std::uint8_t* from, const std::uint8_t* end) {
  const std::uint8_t* at = from;
  while (end - at >= kLaneCount + 2 && !lanes_hold_prefix(at))
    at += kLaneCount;
  for (; end - at >= 3; ++at)
    if (at[0] == 0 && at[1] == 0 && at[2] == 1)
      return at;
  return nullptr;
}

// Runs the matcher over the unread bytes of the buffer until a prefix
// 00 00 01 is complete (state kPrefixRead, position behind the 01) or the
// buffer is used up (state: the zeros it ended with, at most 2). A prefix
// completes at the first 01 that follows two zeros read since the last start
// code: zeros carried over from bytes already read, or a whole 00 00 01 here.
void match_prefix(StartCodeScanner* scanner) {
  const std::uint8_t* const begin = scanner->buffer.data();
  const std::uint8_t* const p = begin + scanner->position;
  const std::uint8_t* const end = begin + scanner->fill;
  const int carried = scanner->state;
  const std::uint8_t* found = nullptr;
  if (carried == 2 && p[0] == 1)
    found = p + 1;
  else if (carried >= 1 && end - p >= 2 && p[0] == 0 && p[1] == 1)
    found = p + 2;
  else if (const std::uint8_t* prefix = find_prefix(p, end))
    found = prefix + 3;
  if (found != nullptr) {
    scanner->state = kPrefixRead;
    scanner->position = static_cast<std::size_t>(found - begin);
    return;
  }
  int zeros = 0;
  while (zeros < 2 && end - zeros > p && end[-zeros - 1] == 0)
    ++zeros;
  if (end - p == zeros)
    zeros = std::min(2, zeros + carried);
  scanner->state = zeros;
  scanner->position = scanner->fill;
}

} // namespace

EngineResult scanner_open(const char* path, StartCodeScanner** scanner) {
  *scanner = nullptr;
  EngineFile* file = nullptr;
  EngineResult result = open_read(path, &file);
  return result < 0 ? result : scanner_open_file(file, scanner);
}

EngineResult scanner_open_file(EngineFile* file, StartCodeScanner** scanner) {
  *scanner = nullptr;
  EngineFilePtr owned(file);
  StartCodeScannerPtr made(record_new<StartCodeScanner>());
  if (made == nullptr)
    return ERR_OUT_OF_MEMORY;
  made->file = std::move(owned);
  EngineResult result = guard_allocation([&] {
    made->buffer.resize(kScannerBufferSize);
    return 0;
  });
  if (result < 0)
    return result;
  std::int64_t length = 0;
  result = file_length(file, &length);
  if (result < 0)
    return result;
  made->size = static_cast<std::uint64_t>(length);
  made->size_known = file_length_known(file);
  *scanner = made.release();
  return 0;
}

EngineResult scanner_next_start_code(StartCodeScanner* scanner, std::uint32_t* code) {
  *code = 0;
  scanner->bits_left = 0;
  for (;;) {
    EngineResult result = refill(scanner);
    if (result != 0)
      return result;
    if (scanner->state == kPrefixRead) {
      scanner->state = 0;
      *code = 0x100u + scanner->buffer[scanner->position++];
      return 0;
    }
    match_prefix(scanner);
  }
}

EngineResult scanner_read_bits(StartCodeScanner* scanner, int n, std::uint32_t* value) {
  *value = 0;
  std::uint32_t bits = 0;
  while (n > 0) {
    if (scanner->bits_left == 0) {
      EngineResult result = refill(scanner);
      if (result != 0)
        return result;
      scanner->bit_cache = scanner->buffer[scanner->position++];
      scanner->bits_left = 8;
    }
    int take = std::min(n, scanner->bits_left);
    scanner->bits_left -= take;
    std::uint32_t part = (scanner->bit_cache >> scanner->bits_left) & ((1u << take) - 1u);
    bits = static_cast<std::uint32_t>((static_cast<std::uint64_t>(bits) << take) | part);
    n -= take;
  }
  *value = bits;
  return 0;
}

std::uint64_t scanner_bytes_read(const StartCodeScanner* scanner) {
  return scanner->buffer_offset + scanner->position;
}

void scanner_close(StartCodeScanner* scanner) { record_free(scanner); }
