// A strict walk over a multiplexed program stream for the tests: every pack
// must start with a pack header, every packet must parse, and the stream must
// end with the program end code right after its last pack.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/byte_order.h"
#include "engine/ps_syntax.h"

struct WalkPacket {
  std::size_t pack;   // index of the pack it is in
  std::size_t offset; // of its first byte in the file
  std::size_t size;   // header, payload and nothing else
  std::size_t header; // header bytes (sub-stream id included)
  PesHeader pes;      // stream_id 0xBE: a padding packet
  std::vector<std::uint8_t> payload;
};

struct WalkPack {
  std::size_t offset;
  std::size_t size; // up to the next pack or the end code
  PackHeader header;
};

struct PsWalk {
  std::vector<WalkPack> packs;
  std::vector<WalkPacket> packets;
  bool ended = false; // 00 00 01 B9 was the last four bytes

  // Payload of one stream, all packets joined.
  std::vector<std::uint8_t> stream(std::uint32_t stream_id, std::uint32_t sub_stream_id = 0) const {
    std::vector<std::uint8_t> out;
    for (const WalkPacket& p : packets)
      if (p.pes.stream_id == stream_id && p.pes.sub_stream_id == sub_stream_id)
        out.insert(out.end(), p.payload.begin(), p.payload.end());
    return out;
  }
  std::vector<const WalkPacket*> of(std::uint32_t stream_id,
                                    std::uint32_t sub_stream_id = 0) const {
    std::vector<const WalkPacket*> out;
    for (const WalkPacket& p : packets)
      if (p.pes.stream_id == stream_id && p.pes.sub_stream_id == sub_stream_id)
        out.push_back(&p);
    return out;
  }
};

// Walks the bytes; a broken structure fails the test.
inline PsWalk walk_program_stream(const std::vector<std::uint8_t>& bytes) {
  PsWalk walk;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::uint32_t code = load_be32(bytes.data() + at);
    if (code == kProgramEndCode) {
      walk.ended = at + 4 == bytes.size();
      EXPECT_TRUE(walk.ended) << "end code at " << at << " of " << bytes.size();
      break;
    }
    if (code == kPackStartCode) {
      if (!walk.packs.empty())
        walk.packs.back().size = at - walk.packs.back().offset;
      WalkPack pack{};
      pack.offset = at;
      std::size_t length = 0;
      EngineResult r =
          parse_pack_header(bytes.data() + at, bytes.size() - at, &pack.header, &length);
      EXPECT_EQ(r, 0) << "pack header at " << at;
      if (r != 0)
        break;
      walk.packs.push_back(pack);
      at += length;
      continue;
    }
    WalkPacket packet{};
    packet.pack = walk.packs.size() - 1;
    packet.offset = at;
    EXPECT_FALSE(walk.packs.empty()) << "packet before the first pack";
    EngineResult r =
        parse_pes_header(bytes.data() + at, bytes.size() - at, &packet.pes, &packet.header);
    EXPECT_EQ(r, 0) << "PES header at " << at;
    if (r != 0 || walk.packs.empty())
      break;
    packet.size = 6 + packet.pes.pes_packet_length;
    EXPECT_LE(at + packet.size, bytes.size());
    if (packet.pes.stream_id != STREAM_PADDING)
      packet.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + packet.header),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + packet.size));
    walk.packets.push_back(std::move(packet));
    at += walk.packets.back().size;
  }
  if (!walk.packs.empty() && walk.ended)
    walk.packs.back().size = bytes.size() - 4 - walk.packs.back().offset;
  EXPECT_TRUE(walk.ended) << "no program end code";
  return walk;
}

// The 33-bit PTS or DTS of a header.
inline std::uint64_t walk_pts(const PesHeader& h) {
  return (std::uint64_t{h.pts_high} << 32) | h.pts_low;
}
inline std::uint64_t walk_dts(const PesHeader& h) {
  return (std::uint64_t{h.dts_high} << 32) | h.dts_low;
}
