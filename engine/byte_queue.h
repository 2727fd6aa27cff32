// Bytes made ahead of their reader (a packet's payload, transcoded output):
// appended at the back, taken from the front, and handed to a reader that
// asks for a fixed count by refilling the queue while it runs dry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/record.h"
#include "engine/result.h"

struct ByteQueue {
  std::vector<std::uint8_t> bytes;
  std::size_t taken = 0;

  bool empty() const { return taken == bytes.size(); }
  // 0 or ERR_OUT_OF_MEMORY.
  EngineResult append(const std::uint8_t* data, std::size_t size) {
    return guard_allocation([&] {
      if (empty()) {
        bytes.clear();
        taken = 0;
      }
      bytes.insert(bytes.end(), data, data + size);
      return 0;
    });
  }
};

// Fills buffer with up to size bytes of the queue; while it is empty,
// refill() adds more or returns 1 at the end of the input (a negative
// result is a failure, returned). Fewer than size bytes only at the end.
template <class Refill>
EngineResult byte_queue_read(ByteQueue& q, std::uint8_t* buffer, std::size_t size,
                             std::size_t* count, Refill refill) {
  *count = 0;
  while (*count < size) {
    if (q.empty()) {
      const EngineResult r = refill();
      if (r != 0)
        return r < 0 ? r : 0;
      continue;
    }
    const std::size_t n = std::min(size - *count, q.bytes.size() - q.taken);
    std::memcpy(buffer + *count, q.bytes.data() + q.taken, n);
    q.taken += n;
    *count += n;
  }
  return 0;
}
