// The DUV transcoder's output: bits gathered most significant first and
// passed to the sink in pieces of 1,024 bytes and a last shorter piece.
// A sink that refuses a piece gets no more, and its result is recorded as
// the transcoder's error in the reader the writer reports to.
#pragma once

#include <cstdint>

#include "engine/video/chunk_bit_reader.h"
#include "engine/video/duv_transcoder.h"
#include "engine/video/vlc_tables.h"

inline constexpr std::uint32_t kDuvPieceSize = 1024;

struct DuvWriter {
  DuvSink sink;
  void* sink_user;
  ChunkBitReader* errors; // where a refusal of the sink is recorded
  std::uint8_t buffer[kDuvPieceSize];
  std::uint32_t held;
  std::uint64_t pending;      // the low pending_bits bits are not stored yet
  int pending_bits;           // below 32 between calls
  std::uint64_t bits_written; // every bit put, padding of alignments included
  bool sink_failed;           // the sink refused a piece: it gets no more
};

// Passes the first count bytes of the buffer to the sink and empties it.
void duv_writer_send_piece(DuvWriter* w, std::uint32_t count);
// Stores 4 bytes, most significant first.
void duv_writer_store_word(DuvWriter* w, std::uint32_t word);

// Appends the n (0..32) low bits of value, most significant first.
inline void duv_writer_put_bits(DuvWriter* w, std::uint32_t value, int n) {
  w->pending = (w->pending << n) | value;
  w->pending_bits += n;
  w->bits_written += static_cast<std::uint64_t>(n);
  if (w->pending_bits >= 32) {
    w->pending_bits -= 32;
    duv_writer_store_word(w, static_cast<std::uint32_t>(w->pending >> w->pending_bits));
  }
}

inline void duv_writer_put_code(DuvWriter* w, VlcCode c) {
  duv_writer_put_bits(w, c.code, c.length);
}

// Stores every completed byte still held as pending bits. Bits are put in
// words for speed; this makes the output what storing each byte as soon as
// it is complete would have made, which matters when the work stops early.
void duv_writer_store_completed_bytes(DuvWriter* w);

// Zero bits up to a byte boundary (counted), then the 32-bit code (a frame
// or sequence end code).
void duv_writer_put_end_code(DuvWriter* w, std::uint32_t code);

// At the end: stores a partly filled byte (its padding is not counted) and
// passes whatever the buffer holds.
void duv_writer_flush(DuvWriter* w);

// Writes the chunk's bits from index `from` up to `to` unchanged. Pieces
// reach the sink at the same moments as if the bits had been put in words
// of 32 bits one by one.
void duv_writer_copy_chunk_bits(DuvWriter* w, const std::uint8_t* chunk, std::uint64_t size,
                                std::uint64_t from, std::uint64_t to);
