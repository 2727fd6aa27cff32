// The multiplexer core: a packet scheduler over a 27 MHz clock. It knows no
// file kinds; it asks its user for payload through a callback, chooses the
// stream whose deadline is due, cuts packs of a fixed size with pack headers,
// system headers, PES packets and padding, and ends the program stream with
// the program end code.
//
// Times are doubles in 27 MHz ticks; a time t becomes the 90 kHz value
// floor(t / 300) mod 2^33 and an SCR with extension floor(t) mod 300.
#pragma once

#include <cstdint>
#include <span>

#include "engine/ps_syntax.h"
#include "engine/result.h"

inline constexpr double kMuxClockRate = 27000000.0;

// The size fields of the records handed to the core; another value is
// ERR_INVALID_PARAMETER.
inline constexpr std::uint32_t kMuxCoreConfigSize = 40;
inline constexpr std::uint32_t kMuxStreamSettingsSize = 64;

// Time-stamp modes the read callback leaves for the packet it filled.
inline constexpr std::uint32_t MUX_STAMP_DEFAULT = 0;     // PTS of the stream clock
inline constexpr std::uint32_t MUX_STAMP_NONE = 1;        // no time stamp
inline constexpr std::uint32_t MUX_STAMP_PICTURE_PTS = 2; // the picture's PTS
inline constexpr std::uint32_t MUX_STAMP_PICTURE_PTS_DTS = 3;

// Smallest packet: a padding packet is 6 bytes of header.
inline constexpr std::uint32_t kMuxPaddingHeaderSize = 6;
inline constexpr std::uint32_t kMuxMaxPackSize = 65536;
// program_mux_rate and rate_bound are 22-bit fields.
inline constexpr std::uint32_t kMuxMaxRate = (1u << 22) - 1;

struct MuxStreamSettings {
  std::uint32_t size; // kMuxStreamSettingsSize
  std::uint32_t stream_id;
  std::uint32_t sub_stream_id;
  std::uint32_t min_packet_size;
  std::uint32_t max_packet_size;
  std::uint32_t rate; // bytes per second
  std::uint32_t first_unit_size;
  double start_time;         // seconds
  std::uint32_t buffer_size; // bits; nonzero: listed in system headers, P-STD field first
};

struct MuxStreamState {
  MuxStreamSettings settings;
  int finished;
  std::uint32_t packets; // PES packets written
  double deadline;
  double pts_clock;
  double dts_clock;
  double time_offset;
  // Left by the read callback for the packet being filled.
  std::uint32_t mode;
  double picture_pts;
  double picture_dts;
};

// Fills up to capacity payload bytes for the stream into *count and may set
// the stream's time-stamp mode and picture times. Negative stops the run,
// 1 says the stream's input is finished, 0 that more follows.
using MuxReadCallback = EngineResult (*)(void* user, MuxStreamState* stream, PesHeader* header,
                                         std::uint8_t* payload, std::uint32_t capacity,
                                         std::uint32_t* count);
// Sees every pack header before it is written.
using MuxPackCallback = EngineResult (*)(void* user, const PackHeader* pack);

struct MuxCoreConfig {
  std::uint32_t size; // kMuxCoreConfigSize
  void* user;
  MuxReadCallback read;
  MuxPackCallback pack; // may be null
  std::uint32_t min_pack_size;
  std::uint32_t max_pack_size;
  std::uint32_t rate; // program rate in bytes per second, nonzero
};

struct MuxCore;

// A 27 MHz time as a 33-bit 90 kHz value.
std::uint64_t mux_time_90khz(double ticks);
// The SCR extension (0..299) of a 27 MHz time.
std::uint32_t mux_time_extension(double ticks);
// Ticks that n bytes last at rate bytes per second.
double mux_byte_ticks(double bytes, std::uint32_t rate);

// ERR_INVALID_PARAMETER for a wrong size, no read callback, a zero rate or
// pack sizes outside min <= max <= 65536; ERR_RATE_LIMIT_OVER for a rate
// that does not fit 22 bits.
EngineResult mux_core_check_config(const MuxCoreConfig* config);
// Checks the streams of a checked configuration as mux_core_add_stream adds
// them, in order, and then that packs can carry them: ERR_INVALID_PARAMETER
// when the max pack size cannot hold the largest pack header (with a system
// header listing every stream with a buffer size) and a padding packet, or
// when a stream's min packet size does not fit the room such a pack leaves.
// Such packs could never carry a packet and would be written for ever.
EngineResult mux_core_check_streams(const MuxCoreConfig* config,
                                    std::span<const MuxStreamSettings> streams);

// Checks the configuration (mux_core_check_config) and creates the output
// (open_output: written whole before it takes its name): else the file error
// or ERR_OUT_OF_MEMORY. *core is null on failure.
EngineResult mux_core_open(const char* output_path, int overwrite, const MuxCoreConfig* config,
                           MuxCore** core);
// Adds a stream: ERR_INVALID_PARAMETER for a wrong size, a zero rate or
// packet sizes outside min <= max <= max pack size; ERR_RATE_LIMIT_OVER when
// the stream rates would exceed the program rate.
EngineResult mux_core_add_stream(MuxCore* core, const MuxStreamSettings* settings);
// Checks that packs can carry the streams (mux_core_check_streams), then
// schedules every stream to its end and writes the program end code.
// ERR_MULTIPLEX for a packet that cannot hold its header.
EngineResult mux_core_run(MuxCore* core);
// Writes what is pending, puts the output in place of its name and frees the
// core; null allowed.
EngineResult mux_core_close(MuxCore* core);
// After a failure: removes the output, leaving its name as it stood, and
// frees the core; null allowed.
void mux_core_discard(MuxCore* core);
