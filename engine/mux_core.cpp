#include "engine/mux_core.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/byte_order.h"
#include "engine/engine_file.h"
#include "engine/record.h"

namespace {

constexpr std::size_t kOutputBufferSize = 262144;
constexpr std::size_t kHeaderBufferSize = 256;   // a pack header with a full system header
constexpr std::size_t kPesHeaderBufferSize = 32; // the largest PES header built is 27 bytes
constexpr std::uint32_t kPesHeaderSize = 19;     // room for PTS and DTS
constexpr std::uint32_t kPesDataLength = 10;     // PES_header_data_length of that
constexpr std::uint32_t kPstdFieldSize = 3;      // extension flags and the P-STD field
constexpr std::uint32_t kSubStreamIdSize = 4;    // after the header of stream 0xBD
constexpr std::uint32_t kPaddingPiece = 2048;    // padding bytes written at a time
constexpr std::uint32_t kMaxPaddingSize = 65536; // 6 + a 16-bit length
constexpr std::uint64_t k33Bits = (std::uint64_t{1} << 33) - 1;
constexpr std::uint32_t kPackHeaderSize = 14;       // without stuffing
constexpr std::uint32_t kSystemHeaderSize = 12;     // without entries
constexpr std::uint32_t kSystemHeaderEntrySize = 3; // per stream with a buffer size
constexpr std::uint8_t kProgramEnd[4] = {0x00, 0x00, 0x01, 0xB9};

} // namespace

struct MuxCore {
  EngineFilePtr output;
  std::vector<std::uint8_t> buffer; // output not yet written
  MuxCoreConfig config;
  std::uint32_t rate;           // current program rate
  std::uint32_t rate_reduction; // rates of streams finished since the last pack
  std::uint32_t rate_sum;       // of the streams added
  bool want_system_header;
  double delay; // initial delay D
  double clock; // K, the SCR of the next pack
  std::vector<MuxStreamState> streams;
  // The streams not finished yet, in order of adding: the scheduler looks
  // at these only, so a run over many short streams stays fast.
  std::vector<MuxStreamState*> unfinished;
};

std::uint64_t mux_time_90khz(double ticks) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(ticks * (1.0 / 300.0)))) &
         k33Bits;
}

std::uint32_t mux_time_extension(double ticks) {
  auto whole = static_cast<std::int64_t>(std::floor(ticks));
  return static_cast<std::uint32_t>(((whole % 300) + 300) % 300);
}

double mux_byte_ticks(double bytes, std::uint32_t rate) { return bytes * kMuxClockRate / rate; }

namespace {

EngineResult flush(MuxCore* core) {
  if (core->buffer.empty())
    return 0;
  EngineResult r = file_write_all(core->output.get(), core->buffer.data(), core->buffer.size());
  core->buffer.clear();
  return r;
}

EngineResult emit(MuxCore* core, const std::uint8_t* bytes, std::size_t size) {
  if (core->buffer.size() + size > kOutputBufferSize) {
    if (EngineResult r = flush(core); r < 0)
      return r;
    if (size > kOutputBufferSize)
      return file_write_all(core->output.get(), bytes, size);
  }
  core->buffer.insert(core->buffer.end(), bytes, bytes + size);
  return 0;
}

// 00 00 01 BE, the length, then size - 6 bytes 0xFF.
EngineResult write_padding(MuxCore* core, std::uint32_t size) {
  if (size < kMuxPaddingHeaderSize || size > kMaxPaddingSize)
    return ERR_MULTIPLEX;
  std::uint32_t length = size - kMuxPaddingHeaderSize;
  std::uint8_t head[6] = {0x00, 0x00, 0x01, STREAM_PADDING};
  store_be16(head + 4, static_cast<std::uint16_t>(length));
  EngineResult r = emit(core, head, sizeof head);
  static const std::vector<std::uint8_t> kFill(kPaddingPiece, 0xFF);
  while (r == 0 && length > 0) {
    std::uint32_t piece = std::min(length, kPaddingPiece);
    r = emit(core, kFill.data(), piece);
    length -= piece;
  }
  return r;
}

void split_time(double ticks, std::uint32_t* high, std::uint32_t* low) {
  std::uint64_t value = mux_time_90khz(ticks);
  *high = static_cast<std::uint32_t>(value >> 32);
  *low = static_cast<std::uint32_t>(value);
}

void fill_system_header(const MuxCore* core, SystemHeader* system) {
  system->rate_bound = core->rate;
  int entries = 0;
  for (const MuxStreamState& s : core->streams) {
    if (s.finished)
      continue;
    if (is_video_stream_id(s.settings.stream_id))
      ++system->video_bound;
    if (s.settings.buffer_size != 0 && entries < kMaxSystemHeaderEntries) {
      SystemHeaderEntry& e = system->entries[entries++];
      e.stream_id = s.settings.stream_id;
      e.pstd_buffer_bound_scale = 1;
      e.pstd_buffer_size_bound = s.settings.buffer_size >> 10;
    }
  }
  system->entry_count = entries;
  system->header_length = 6 + 3 * static_cast<std::uint32_t>(entries);
}

// Writes a pack header (with a system header when asked); *length its bytes.
EngineResult write_pack(MuxCore* core, bool with_system_header, std::uint32_t* length) {
  PackHeader pack{};
  split_time(core->clock, &pack.scr_base_high, &pack.scr_base_low);
  pack.scr_extension = mux_time_extension(core->clock);
  pack.program_mux_rate = core->rate;
  if (with_system_header) {
    fill_system_header(core, &pack.system_header);
    pack.system_header_length = 1;
  }
  std::uint8_t bytes[kHeaderBufferSize];
  std::size_t size = 0;
  EngineResult r = build_pack_header(&pack, bytes, sizeof bytes, &size);
  if (r == 0 && core->config.pack != nullptr)
    r = core->config.pack(core->config.user, &pack);
  if (r == 0)
    r = emit(core, bytes, size);
  *length = static_cast<std::uint32_t>(size);
  return r;
}

std::uint32_t header_size(const MuxStreamState& s) {
  std::uint32_t size = kPesHeaderSize;
  if (s.packets == 0 && s.settings.buffer_size != 0)
    size += kPstdFieldSize;
  if (s.settings.stream_id == STREAM_PRIVATE_1)
    size += kSubStreamIdSize;
  return size;
}

// Sets the time stamps the read callback asked for.
void stamp(const MuxCore* core, const MuxStreamState& s, PesHeader* pes) {
  double offset = s.time_offset;
  double picture_offset = offset + core->delay;
  switch (s.mode) {
  case MUX_STAMP_DEFAULT:
    pes->pts_dts_flags = 2;
    split_time(s.pts_clock + offset, &pes->pts_high, &pes->pts_low);
    break;
  case MUX_STAMP_NONE:
    pes->pts_dts_flags = 0;
    break;
  case MUX_STAMP_PICTURE_PTS:
    pes->pts_dts_flags = 2;
    split_time(s.picture_pts + picture_offset, &pes->pts_high, &pes->pts_low);
    break;
  case MUX_STAMP_PICTURE_PTS_DTS:
    pes->pts_dts_flags = 3;
    split_time(s.picture_pts + picture_offset, &pes->pts_high, &pes->pts_low);
    split_time(s.picture_dts + picture_offset, &pes->dts_high, &pes->dts_low);
    break;
  default:
    pes->pts_dts_flags = 3;
    split_time(s.pts_clock + offset, &pes->pts_high, &pes->pts_low);
    split_time(s.dts_clock + offset, &pes->dts_high, &pes->dts_low);
    break;
  }
}

// A PES packet of exactly size bytes for the stream: header, payload and, when
// the payload falls 6 or more bytes short, a padding packet.
EngineResult write_packet(MuxCore* core, MuxStreamState* s, std::uint32_t size,
                          std::vector<std::uint8_t>& payload) {
  s->deadline += mux_byte_ticks(size, s->settings.rate);
  std::uint32_t header = header_size(*s);
  if (size < header)
    return ERR_MULTIPLEX;

  PesHeader pes{};
  pes.stream_id = s->settings.stream_id;
  pes.sub_stream_id = s->settings.sub_stream_id;
  pes.copyright = 1;
  pes.original_or_copy = 1;
  pes.pes_header_data_length = kPesDataLength;
  if (s->packets == 0 && s->settings.buffer_size != 0) {
    pes.pes_extension_flag = 1;
    pes.pstd_buffer_flag = 1;
    pes.pstd_buffer_scale = 1;
    pes.pstd_buffer_size = s->settings.buffer_size >> 10;
    pes.pes_header_data_length += kPstdFieldSize;
  }

  s->mode = MUX_STAMP_DEFAULT;
  std::uint32_t count = 0;
  EngineResult r =
      core->config.read(core->config.user, s, &pes, payload.data(), size - header, &count);
  if (r < 0)
    return r;
  count = std::min(count, size - header);
  if (r == 1) {
    s->finished = 1;
    core->rate_reduction += s->settings.rate;
  }
  stamp(core, *s, &pes);

  std::uint32_t gap = size - header - count;
  std::uint32_t padding = 0;
  if (gap < kMuxPaddingHeaderSize) {
    pes.pes_packet_length = size - kMuxPaddingHeaderSize;
    pes.pes_header_data_length += gap;
  } else {
    pes.pes_packet_length = header + count - kMuxPaddingHeaderSize;
    padding = gap;
  }

  std::uint8_t bytes[kPesHeaderBufferSize];
  std::size_t built = 0;
  r = build_pes_header(&pes, bytes, sizeof bytes, &built);
  if (r == 0)
    r = emit(core, bytes, built);
  if (r == 0)
    r = emit(core, payload.data(), count);
  if (r == 0 && padding != 0)
    r = write_padding(core, padding);
  ++s->packets;
  s->pts_clock += mux_byte_ticks(count, s->settings.rate);
  s->dts_clock += mux_byte_ticks(count, s->settings.rate);
  return r;
}

// The unfinished stream with the smallest deadline below 1.0 (the first on
// ties); it is due only when that deadline is <= 0. *due_in is that deadline,
// or 1.0 when none is below 1.0.
MuxStreamState* choose_stream(MuxCore* core, double* due_in) {
  MuxStreamState* best = nullptr;
  double smallest = 1.0;
  for (MuxStreamState* s : core->unfinished) {
    if (s->deadline < smallest) {
      smallest = s->deadline;
      best = s;
    }
  }
  *due_in = smallest;
  return smallest <= 0.0 ? best : nullptr;
}

void start_streams(MuxCore* core) {
  core->clock = 0.0;
  double latest = 0.0;
  core->delay = 0.0;
  for (const MuxStreamState& s : core->streams) {
    latest = std::max(latest, s.settings.start_time);
    core->delay += mux_byte_ticks(std::max(s.settings.max_packet_size, s.settings.first_unit_size),
                                  core->rate);
  }
  core->unfinished.clear();
  for (MuxStreamState& s : core->streams) {
    core->unfinished.push_back(&s);
    s.pts_clock = core->delay;
    s.dts_clock = core->delay;
    s.time_offset = (latest - s.settings.start_time) * kMuxClockRate;
    s.deadline = 0.0;
    s.mode = MUX_STAMP_DEFAULT;
  }
}

// The size of the next packet in a pack with room bytes left; 0 when the
// pack is full.
std::uint32_t packet_size(const MuxCore* core, const MuxStreamState* chosen, double due_in,
                          std::uint32_t room) {
  std::uint32_t wanted = kMuxPaddingHeaderSize;
  std::uint32_t least = kMuxPaddingHeaderSize;
  if (chosen != nullptr) {
    wanted = chosen->settings.max_packet_size;
    least = chosen->settings.min_packet_size;
  } else {
    // Below 1.0 tick to go, this is 6 for any rate under 162,000,000 bytes per second.
    auto fill = static_cast<std::uint32_t>(std::floor(core->rate * due_in / kMuxClockRate));
    wanted = std::max(wanted, fill);
  }
  std::uint32_t size = wanted <= room ? wanted : (room >= least ? room : 0);
  // No gap smaller than a padding packet is left.
  if (size != 0 && room - size < kMuxPaddingHeaderSize)
    size = room;
  return size;
}

// Moves the clock past the pack just ended, applies a pending rate reduction
// and writes the next pack header; *pack_length becomes its length.
EngineResult start_pack(MuxCore* core, std::uint32_t* pack_length) {
  if (*pack_length > 0) {
    core->clock += mux_byte_ticks(*pack_length, core->rate);
    if (core->rate_reduction != 0) {
      core->rate = core->rate_reduction >= core->rate ? 1 : core->rate - core->rate_reduction;
      core->rate_reduction = 0;
      core->want_system_header = true;
    }
  }
  EngineResult r = write_pack(core, core->want_system_header, pack_length);
  core->want_system_header = false;
  return r;
}

EngineResult schedule(MuxCore* core, std::vector<std::uint8_t>& payload) {
  bool new_pack = true;
  std::uint32_t length = 0; // bytes in the current pack
  while (!core->unfinished.empty()) {
    std::uint32_t passed = 0; // bytes of pack headers and pack ends since the last packet
    double due_in = 0.0;
    MuxStreamState* chosen = choose_stream(core, &due_in);
    std::uint32_t size = 0;
    for (;;) {
      if (new_pack) {
        if (EngineResult r = start_pack(core, &length); r < 0)
          return r;
        passed += length;
        new_pack = false;
      }
      std::uint32_t room = core->config.max_pack_size - length;
      size = packet_size(core, chosen, due_in, room);
      if (size != 0)
        break;
      if (length < core->config.min_pack_size && room >= kMuxPaddingHeaderSize)
        if (EngineResult r = write_padding(core, room); r < 0)
          return r;
      passed += room;
      new_pack = true;
    }
    EngineResult r =
        chosen != nullptr ? write_packet(core, chosen, size, payload) : write_padding(core, size);
    if (r < 0)
      return r;
    if (chosen != nullptr && chosen->finished)
      std::erase(core->unfinished, chosen);
    length += size;
    double elapsed = mux_byte_ticks(size + passed, core->rate);
    for (MuxStreamState* s : core->unfinished)
      s->deadline -= elapsed;
  }
  if (length < core->config.min_pack_size &&
      core->config.min_pack_size - length >= kMuxPaddingHeaderSize)
    if (EngineResult r = write_padding(core, core->config.min_pack_size - length); r < 0)
      return r;
  return emit(core, kProgramEnd, sizeof kProgramEnd);
}

EngineResult check_stream(const MuxCoreConfig& config, const MuxStreamSettings& s) {
  if (s.size != kMuxStreamSettingsSize || s.rate == 0 || s.max_packet_size > config.max_pack_size ||
      s.max_packet_size < s.min_packet_size)
    return ERR_INVALID_PARAMETER;
  return 0;
}

// The pack header with a system header listing every stream that has a
// buffer size, as the first pack carries it.
std::uint32_t largest_pack_header(std::span<const MuxStreamSettings> streams) {
  auto entries = static_cast<std::uint32_t>(
      std::count_if(streams.begin(), streams.end(),
                    [](const MuxStreamSettings& s) { return s.buffer_size != 0; }));
  entries = std::min(entries, static_cast<std::uint32_t>(kMaxSystemHeaderEntries));
  return kPackHeaderSize + kSystemHeaderSize + kSystemHeaderEntrySize * entries;
}

// Every pack, the largest included, leaves room for a padding packet and for
// the smallest packet of each stream.
EngineResult check_packs_fit(const MuxCoreConfig& config,
                             std::span<const MuxStreamSettings> streams) {
  const std::uint32_t header = largest_pack_header(streams);
  if (config.max_pack_size < header + kMuxPaddingHeaderSize)
    return ERR_INVALID_PARAMETER;
  const std::uint32_t room = config.max_pack_size - header;
  for (const MuxStreamSettings& s : streams)
    if (s.min_packet_size > room)
      return ERR_INVALID_PARAMETER;
  return 0;
}

} // namespace

EngineResult mux_core_check_config(const MuxCoreConfig* config) {
  if (config->size != kMuxCoreConfigSize || config->rate == 0 || config->read == nullptr ||
      config->max_pack_size > kMuxMaxPackSize || config->max_pack_size < config->min_pack_size)
    return ERR_INVALID_PARAMETER;
  return config->rate > kMuxMaxRate ? ERR_RATE_LIMIT_OVER : 0;
}

EngineResult mux_core_check_streams(const MuxCoreConfig* config,
                                    std::span<const MuxStreamSettings> streams) {
  std::uint64_t sum = 0;
  for (const MuxStreamSettings& s : streams) {
    if (EngineResult r = check_stream(*config, s); r < 0)
      return r;
    sum += s.rate;
    if (sum > config->rate)
      return ERR_RATE_LIMIT_OVER;
  }
  return check_packs_fit(*config, streams);
}

EngineResult mux_core_open(const char* output_path, int overwrite, const MuxCoreConfig* config,
                           MuxCore** core) {
  *core = nullptr;
  if (EngineResult r = mux_core_check_config(config); r < 0)
    return r;
  MuxCore* created = nullptr;
  if (EngineResult r = record_create(&created); r < 0)
    return r;
  created->config = *config;
  created->rate = config->rate;
  created->want_system_header = true;
  EngineFile* file = nullptr;
  EngineResult r = open_output(output_path, overwrite, &file);
  created->output.reset(file);
  if (r == 0)
    r = guard_allocation([&] {
      created->buffer.reserve(kOutputBufferSize);
      return 0;
    });
  if (r < 0) {
    mux_core_discard(created);
    return r;
  }
  *core = created;
  return 0;
}

EngineResult mux_core_add_stream(MuxCore* core, const MuxStreamSettings* settings) {
  if (EngineResult r = check_stream(core->config, *settings); r < 0)
    return r;
  std::uint64_t sum = std::uint64_t{core->rate_sum} + settings->rate;
  if (sum > core->config.rate)
    return ERR_RATE_LIMIT_OVER;
  return guard_allocation([&] {
    MuxStreamState state{};
    state.settings = *settings;
    core->streams.push_back(state);
    core->rate_sum = static_cast<std::uint32_t>(sum);
    return 0;
  });
}

EngineResult mux_core_run(MuxCore* core) {
  return guard_allocation([&] {
    std::vector<MuxStreamSettings> settings;
    settings.reserve(core->streams.size());
    for (const MuxStreamState& s : core->streams)
      settings.push_back(s.settings);
    if (EngineResult r = check_packs_fit(core->config, settings); r < 0)
      return r;
    start_streams(core);
    std::vector<std::uint8_t> payload(core->config.max_pack_size);
    return schedule(core, payload);
  });
}

EngineResult mux_core_close(MuxCore* core) {
  if (core == nullptr)
    return 0;
  EngineResult r = core->output ? flush(core) : 0;
  if (r < 0) {
    mux_core_discard(core);
    return r;
  }
  const EngineResult c = file_commit(core->output.release());
  record_free(core);
  return c;
}

void mux_core_discard(MuxCore* core) {
  if (core != nullptr)
    file_close(core->output.release());
  record_free(core);
}
