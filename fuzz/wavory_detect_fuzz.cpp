// Detection of every input format over any bytes, with and without a full
// ZMS scan, and the selection of every listed stream.
#include "fuzz/wavory_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AudioSession session;
  if (!fuzz_detect(session, data, size))
    return 0;
  for (std::size_t i = 0; i < session.streams.entries.size(); ++i)
    if (!select_stream(session, i) || session.input.data_length > session.input.file_size)
      std::abort();
  return 0;
}
