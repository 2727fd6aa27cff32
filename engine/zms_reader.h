// The ZMS reader: walks a program stream file pack by pack and packet by
// packet and calls back per pack and per PES packet. It streams the file
// through a fixed window, so memory stays small whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine_file.h"
#include "engine/ps_syntax.h"
#include "engine/result.h"

// A byte buffer that starts on a memory page. The system copies file pages
// to and from such a buffer several times faster than to a misaligned one,
// when the file offset and the buffer index agree modulo the page size.
class PageBuffer {
public:
  static constexpr std::size_t kPage = 4096;

  PageBuffer() = default;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Allocates size bytes (once): 0 or ERR_OUT_OF_MEMORY.
  EngineResult allocate(std::size_t size);
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

private:
  std::vector<std::uint8_t> storage_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

struct ZmsReader;

// Called per pack with its header (and system header). A negative result
// stops the run with that code.
using ZmsPackCallback = EngineResult (*)(void* user, const PackHeader* pack);
// Called per PES packet (padding excluded) with its header and the payload
// after it (after the sub-stream id for stream id 0xBD). Packets of the ids
// without header extension come with a payload of length 0.
using ZmsPesCallback = EngineResult (*)(void* user, const PesHeader* header,
                                        const std::uint8_t* payload, std::uint32_t length);

struct ZmsReaderConfig {
  std::uint32_t size; // sizeof(ZmsReaderConfig), checked by zms_reader_open
  void* user;         // passed back to both callbacks
  ZmsPesCallback on_pes;
  ZmsPackCallback on_pack;
};

// Checks the config's size (ERR_INVALID_PARAMETER), opens the file and takes
// its size as the progress total.
EngineResult zms_reader_open(const ZmsReaderConfig* config, const char* path, ZmsReader** reader);
// The same over a file already open at its start, which the reader takes
// over (and closes, also on failure). It is read forward only, so a pipe will do.
EngineResult zms_reader_open_file(const ZmsReaderConfig* config, EngineFile* file,
                                  ZmsReader** reader);
// Reads the whole stream inside one progress phase ("demux zms file...").
// 0 at the program end code; RESULT_END_OF_FILE when the file ends without
// it; else the first failure (of the syntax, a read or a callback). There is
// no resynchronisation: what lies where a pack or packet must start decides.
// A PES header longer than its packet is ERR_PS_PES_START.
EngineResult zms_reader_run(ZmsReader* reader);
// Reads one item of the stream: a pack header or one PES packet (with its
// callback), or the end of a pack. *finished is set with the run's result
// (0 at the program end code, RESULT_END_OF_FILE, or the first failure);
// zms_reader_run is these steps inside the progress phase.
EngineResult zms_reader_step(ZmsReader* reader, int* finished);
// Closes the file and frees the reader; null is allowed.
void zms_reader_close(ZmsReader* reader);
