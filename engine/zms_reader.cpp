#include "engine/zms_reader.h"

#include <cstring>

#include "engine/byte_order.h"
#include "engine/engine_file.h"
#include "engine/progress_sink.h"
#include "engine/record.h"

namespace {

// Headers are parsed over at most this many bytes ahead.
constexpr std::size_t kPeekSize = 256;
// Room for the largest PES packet (6 + 65535 bytes) and more, so a packet is
// always handed over in one piece straight from the window.
constexpr std::size_t kWindowSize = 256 * 1024;

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
};

} // namespace

struct ZmsReader {
  ZmsReaderConfig config;
  EngineFilePtr file;
  std::int64_t size;
  PageBuffer window;          // a file offset sits at an index equal modulo the page
  std::int64_t window_offset; // file offset of window[0]
  std::size_t begin;          // first unread byte in the window
  std::size_t end;            // end of the bytes read into the window
  bool at_end;                // the file gave no more bytes
  bool in_pack;               // a pack header was read, its packets are next
  std::int64_t pack_position; // file offset of that pack header
};

namespace {

std::int64_t position(const ZmsReader* r) {
  return r->window_offset + static_cast<std::int64_t>(r->begin);
}

void show(const ZmsReader* r, std::int64_t current) {
  show_wide_progress(static_cast<std::uint64_t>(current), static_cast<std::uint64_t>(r->size));
}

// Makes at least want unread bytes ready in the window unless the file ends
// first; *ready says how many there are.
EngineResult fill(ZmsReader* r, std::size_t want, Bytes* ready) {
  if (r->end - r->begin < want && !r->at_end) {
    if (r->begin + want > r->window.size()) {
      // Keep the unread bytes and move them to the window's first page.
      std::size_t kept = r->end - r->begin;
      std::int64_t at = position(r);
      std::size_t to = static_cast<std::size_t>(at % PageBuffer::kPage);
      std::memmove(r->window.data() + to, r->window.data() + r->begin, kept);
      r->window_offset = at - static_cast<std::int64_t>(to);
      r->begin = to;
      r->end = to + kept;
    }
    while (r->end - r->begin < want) {
      std::size_t count = 0;
      EngineResult result =
          file_read(r->file.get(), r->window.data() + r->end, r->window.size() - r->end, &count);
      if (result < 0)
        return result;
      if (result == RESULT_END_OF_FILE) {
        r->at_end = true;
        break;
      }
      r->end += count;
    }
  }
  std::size_t available = r->end - r->begin;
  *ready = {r->window.data() + r->begin, available < want ? available : want};
  return 0;
}

// Up to kPeekSize bytes ahead, not consumed; RESULT_END_OF_FILE when fewer
// than a start code's 4 bytes are left.
EngineResult peek(ZmsReader* r, Bytes* ahead) {
  EngineResult result = fill(r, kPeekSize, ahead);
  return result == 0 && ahead->size < 4 ? RESULT_END_OF_FILE : result;
}

// Consumes count bytes (fewer when the file ends first).
EngineResult consume(ZmsReader* r, std::size_t count, Bytes* taken) {
  EngineResult result = fill(r, count, taken);
  if (result == 0)
    r->begin += taken->size;
  return result;
}

// A packet of a stream without header extension: read over by its length
// however long it is. Counted (payload length 0) unless it is padding.
EngineResult pass_over_packet(ZmsReader* r, const Bytes& ahead) {
  PesHeader header{};
  header.stream_id = ahead.data[3];
  header.pes_packet_length = load_be16(ahead.data + 4);
  Bytes taken;
  EngineResult result = consume(r, 6 + std::size_t{header.pes_packet_length}, &taken);
  if (result < 0 || header.stream_id == STREAM_PADDING)
    return result;
  return r->config.on_pes(r->config.user, &header, taken.data, 0);
}

EngineResult read_packet(ZmsReader* r, const Bytes& ahead) {
  PesHeader header;
  std::size_t header_length = 0;
  EngineResult result = parse_pes_header(ahead.data, ahead.size, &header, &header_length);
  if (result < 0)
    return result;
  std::size_t packet_length = 6 + std::size_t{header.pes_packet_length};
  if (header_length > packet_length)
    return ERR_PS_PES_START;
  Bytes packet;
  result = consume(r, packet_length, &packet);
  if (result < 0)
    return result;
  // A file cut inside the payload hands over what is there.
  return r->config.on_pes(r->config.user, &header, packet.data + header_length,
                          static_cast<std::uint32_t>(packet.size - header_length));
}

bool is_passed_over(const Bytes& ahead) {
  return ahead.size >= 6 && load_be32(ahead.data) >> 8 == kPacketStartCodePrefix &&
         stream_has_no_header_extension(ahead.data[3]);
}

// One pack header (with the pack callback) when outside a pack; else one
// packet, or the end of the pack at the next pack or end code.
EngineResult step(ZmsReader* r, bool* finished) {
  Bytes ahead;
  EngineResult result = peek(r, &ahead);
  if (result != 0)
    return result;
  const std::uint32_t code = load_be32(ahead.data);
  if (r->in_pack) {
    if (code == kProgramEndCode || code == kPackStartCode) {
      r->in_pack = false;
      show(r, r->pack_position);
      return 0;
    }
    result = is_passed_over(ahead) ? pass_over_packet(r, ahead) : read_packet(r, ahead);
    return result < 0 ? result : 0; // a callback's positive result goes on
  }
  if (code == kProgramEndCode) {
    show(r, r->size);
    *finished = true;
    return 0;
  }
  r->pack_position = position(r);
  PackHeader pack;
  std::size_t pack_length = 0;
  if ((result = parse_pack_header(ahead.data, ahead.size, &pack, &pack_length)) < 0)
    return result;
  Bytes taken;
  if ((result = consume(r, pack_length, &taken)) < 0)
    return result;
  r->in_pack = true;
  result = r->config.on_pack(r->config.user, &pack);
  return result < 0 ? result : 0;
}

} // namespace

EngineResult zms_reader_open(const ZmsReaderConfig* config, const char* path, ZmsReader** reader) {
  *reader = nullptr;
  if (config->size != sizeof(ZmsReaderConfig))
    return ERR_INVALID_PARAMETER;
  EngineFile* file = nullptr;
  EngineResult result = open_read(path, &file);
  return result < 0 ? result : zms_reader_open_file(config, file, reader);
}

EngineResult zms_reader_open_file(const ZmsReaderConfig* config, EngineFile* file,
                                  ZmsReader** reader) {
  *reader = nullptr;
  EngineFilePtr owned(file);
  if (config->size != sizeof(ZmsReaderConfig))
    return ERR_INVALID_PARAMETER;
  RecordPtr<ZmsReader, zms_reader_close> r(record_new<ZmsReader>());
  if (!r)
    return ERR_OUT_OF_MEMORY;
  r->config = *config;
  r->file = std::move(owned);
  EngineResult result = r->window.allocate(kWindowSize);
  if (result == 0)
    result = file_length(file, &r->size);
  if (result < 0)
    return result;
  *reader = r.release();
  return 0;
}

EngineResult zms_reader_step(ZmsReader* reader, int* finished) {
  bool end = false;
  EngineResult result = step(reader, &end);
  *finished = end || result != 0;
  return result;
}

EngineResult zms_reader_run(ZmsReader* reader) {
  begin_phase("demux zms file...");
  EngineResult result = 0;
  for (int finished = 0; !finished;)
    result = zms_reader_step(reader, &finished);
  end_phase();
  return result;
}

void zms_reader_close(ZmsReader* reader) { record_free(reader); }

EngineResult PageBuffer::allocate(std::size_t size) {
  return guard_allocation([&] {
    storage_.resize(size + kPage - 1);
    auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
    data_ = storage_.data() + (kPage - address % kPage) % kPage;
    size_ = size;
    return 0;
  });
}
