#include "engine/video/start_code_scanner.h"

#include <algorithm>
#include <cstring>

namespace {

// The matcher state once a whole prefix 00 00 01 has been read.
constexpr int kPrefixRead = 3;

// Makes sure an unread byte is in the buffer. RESULT_END_OF_FILE at the end.
EngineResult refill(StartCodeScanner *scanner) {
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

// Runs the matcher over the unread bytes of the buffer up to and including
// the next 01 byte (or to the buffer's end). A 01 after at least two zeros
// completes a prefix; any other byte leaves the count of zeros just read.
void match_prefix(StartCodeScanner *scanner) {
  const std::uint8_t *begin = scanner->buffer.data() + scanner->position;
  const std::uint8_t *end = scanner->buffer.data() + scanner->fill;
  const auto *one = static_cast<const std::uint8_t *>(std::memchr(begin, 1, end - begin));
  const std::uint8_t *stop = one != nullptr ? one : end;
  const std::uint8_t *run = stop;
  while (run > begin && run[-1] == 0)
    --run;
  int zeros = static_cast<int>(std::min<std::ptrdiff_t>(stop - run, 2));
  if (run == begin)
    zeros = std::min(2, zeros + scanner->state);
  if (one == nullptr) {
    scanner->state = zeros;
    scanner->position = scanner->fill;
    return;
  }
  scanner->state = zeros == 2 ? kPrefixRead : 0;
  scanner->position = static_cast<std::size_t>(one - scanner->buffer.data()) + 1;
}

} // namespace

EngineResult scanner_open(const char *path, StartCodeScanner **scanner) {
  *scanner = nullptr;
  StartCodeScannerPtr made(record_new<StartCodeScanner>());
  if (made == nullptr)
    return ERR_OUT_OF_MEMORY;
  EngineResult result = guard_allocation([&] {
    made->buffer.resize(kScannerBufferSize);
    return 0;
  });
  if (result < 0)
    return result;
  EngineFile *file = nullptr;
  result = open_read(path, &file);
  made->file.reset(file);
  if (result < 0)
    return result;
  std::int64_t length = 0;
  result = file_length(file, &length);
  if (result < 0)
    return result;
  made->size = static_cast<std::uint64_t>(length);
  *scanner = made.release();
  return 0;
}

EngineResult scanner_next_start_code(StartCodeScanner *scanner, std::uint32_t *code) {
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

EngineResult scanner_read_bits(StartCodeScanner *scanner, int n, std::uint32_t *value) {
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

std::uint64_t scanner_bytes_read(const StartCodeScanner *scanner) {
  return scanner->buffer_offset + scanner->position;
}

void scanner_close(StartCodeScanner *scanner) { record_free(scanner); }
