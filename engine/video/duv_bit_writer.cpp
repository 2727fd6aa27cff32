#include "engine/video/duv_bit_writer.h"

#include <algorithm>

#include "engine/byte_order.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void store_byte(DuvWriter* w, std::uint8_t byte) {
  w->buffer[w->held % kDuvPieceSize] = byte; // held stays below kDuvPieceSize
  if (++w->held == kDuvPieceSize)
    duv_writer_send_piece(w, kDuvPieceSize);
}

// Zero bits up to a byte boundary (counted), then every whole byte stored.
void align_output(DuvWriter* w) {
  duv_writer_put_bits(w, 0, (8 - (w->pending_bits & 7)) & 7);
  duv_writer_store_completed_bytes(w);
}

// n (1..32) bits of the chunk from bit index `bit`, right-aligned.
std::uint32_t chunk_bits_at(const std::uint8_t* chunk, std::uint64_t size, std::uint64_t bit,
                            int n) {
  const std::uint64_t byte = bit >> 3;
  std::uint64_t bits = 0;
  if (byte + 8 <= size) {
    bits = load_be64(chunk + byte);
  } else {
    for (std::uint64_t i = 0; i < 8; ++i)
      bits = (bits << 8) | (byte + i < size ? chunk[byte + i] : 0);
  }
  return static_cast<std::uint32_t>((bits << (bit & 7)) >> (64 - n));
}

// Copies count bytes of the bit string that starts `shift` (0..7) bits into
// in; with a shift, in[count] is read as well.
void copy_shifted_bytes(std::uint8_t* out, const std::uint8_t* in, std::size_t count, int shift) {
  if (shift == 0) {
    __builtin_memcpy(out, in, count);
    return;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each byte is its own bits moved up and the next byte's moved down;
  // shifting 16-bit lanes moves bits across bytes, which the masks drop.
  const __m128i keep_high = _mm_set1_epi8(static_cast<char>(0xFF << shift));
  const __m128i keep_low = _mm_set1_epi8(static_cast<char>(0xFF >> (8 - shift)));
  const __m128i up = _mm_cvtsi32_si128(shift);
  const __m128i down = _mm_cvtsi32_si128(8 - shift);
  for (; i + 16 <= count; i += 16) {
    const __m128i these = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
    const __m128i high = _mm_and_si128(_mm_sll_epi16(these, up), keep_high);
    const __m128i low = _mm_and_si128(_mm_srl_epi16(next, down), keep_low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(high, low));
  }
#endif
  for (; i < count; ++i)
    out[i] = static_cast<std::uint8_t>((in[i] << shift) | (in[i + 1] >> (8 - shift)));
}

} // namespace

void duv_writer_send_piece(DuvWriter* w, std::uint32_t count) {
  if (!w->sink_failed) {
    const EngineResult written = w->sink(w->sink_user, w->buffer, count);
    if (written < 0) {
      w->sink_failed = true;
      chunk_reader_fail(w->errors, written);
    }
  }
  w->held = 0;
}

void duv_writer_store_word(DuvWriter* w, std::uint32_t word) {
  if (w->held + 4 > kDuvPieceSize) {
    for (int shift = 24; shift >= 0; shift -= 8)
      store_byte(w, static_cast<std::uint8_t>(word >> shift));
    return;
  }
  store_be32(w->buffer + w->held, word);
  w->held += 4;
  if (w->held == kDuvPieceSize)
    duv_writer_send_piece(w, kDuvPieceSize);
}

void duv_writer_store_completed_bytes(DuvWriter* w) {
  while (w->pending_bits >= 8) {
    w->pending_bits -= 8;
    store_byte(w, static_cast<std::uint8_t>(w->pending >> w->pending_bits));
  }
}

void duv_writer_put_end_code(DuvWriter* w, std::uint32_t code) {
  align_output(w);
  duv_writer_put_bits(w, code, 32);
}

void duv_writer_flush(DuvWriter* w) {
  if (w->pending_bits & 7) {
    const int pad = 8 - (w->pending_bits & 7);
    w->pending <<= pad;
    w->pending_bits += pad;
  }
  duv_writer_store_completed_bytes(w);
  if (w->held > 0)
    duv_writer_send_piece(w, w->held);
}

// First up to the output's next byte boundary, then 32 bits at a time, then
// the rest. The 32-bit words go straight into the piece buffer while the
// chunk holds the byte after them; the bits stored and those left pending
// are the same as if every word had been put one by one.
void duv_writer_copy_chunk_bits(DuvWriter* w, const std::uint8_t* chunk, std::uint64_t size,
                                std::uint64_t from, std::uint64_t to) {
  duv_writer_store_completed_bytes(w);
  if (w->pending_bits != 0 && to > from) {
    const int n = static_cast<int>(std::min<std::uint64_t>(8 - w->pending_bits, to - from));
    duv_writer_put_bits(w, chunk_bits_at(chunk, size, from, n), n);
    duv_writer_store_completed_bytes(w);
    from += static_cast<std::uint64_t>(n);
  }
  if (w->pending_bits == 0 && to - from >= 32) {
    const int shift = static_cast<int>(from & 7);
    const std::uint64_t first = from >> 3; // below size, as from < to
    const std::uint64_t whole = (to - from) >> 5;
    const std::uint64_t readable = (size - first - (shift != 0 ? 1 : 0)) >> 2;
    std::uint64_t bytes = std::min(whole, readable) * 4;
    while (bytes > 0) {
      const std::uint32_t room = kDuvPieceSize - w->held;
      const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, room));
      copy_shifted_bytes(w->buffer + w->held, chunk + (from >> 3), n, shift);
      w->held += n;
      w->bits_written += std::uint64_t{n} * 8;
      from += std::uint64_t{n} * 8;
      bytes -= n;
      if (w->held == kDuvPieceSize)
        duv_writer_send_piece(w, kDuvPieceSize);
    }
  }
  for (; to - from >= 32; from += 32)
    duv_writer_put_bits(w, chunk_bits_at(chunk, size, from, 32), 32);
  if (to > from) {
    const int n = static_cast<int>(to - from);
    duv_writer_put_bits(w, chunk_bits_at(chunk, size, from, n), n);
  }
}
