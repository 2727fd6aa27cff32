/*
 * Converts MPEG program stream pack, system and PES headers between bytes and records. A parse
 * function clears the record, runs the field templates with a BitReader and lets finish return the
 * error or the length; a build function does the same with a BitWriter. Headers nest: a PES
 * extension can carry a pack header, and a pack header can be followed by a system header, so the
 * cursors call the pack functions again on a part of their buffer.
 */
#include "engine/ps_syntax.h"

#include <cstring>
#include <utility>

#include "engine/byte_order.h"

// Each header's syntax is written once, as a template over a cursor: the
// reader fills the record from the bits, the writer sets the bits from the
// record. So parse and build follow the same fields in the same order. A
// cursor keeps the first failure and ignores every field after it.

namespace {

// Positions are counted in bits and position_ never passes limit_. Steps that move whole bytes use
// byte_position, which rounds down, so they need the cursor on a byte boundary.
class BitCursor {
public:
  std::size_t byte_position() const { return position_ / 8; }
  EngineResult error() const { return error_; }

protected:
  explicit BitCursor(std::size_t bytes) : limit_(bytes * 8) {}

  // True when count more bits lie within the buffer and nothing failed yet.
  bool fits(std::size_t count) {
    if (error_ < 0)
      return false;
    // Subtracting from limit_ cannot wrap, while adding count to position_ could.
    if (count > limit_ - position_) {
      error_ = ERR_BUFFER_FULL;
      return false;
    }
    return true;
  }
  void fail(EngineResult code) {
    if (error_ == 0)
      error_ = code;
  }

  std::size_t limit_;
  std::size_t position_ = 0;
  EngineResult error_ = 0;
};

class BitReader : public BitCursor {
public:
  BitReader(const std::uint8_t* data, std::size_t length) : BitCursor(length), data_(data) {}

  // A field that fails reads as 0. The templates rely on this: after an error, flags and lengths
  // read later are 0, so the optional parts they control are passed over.
  void field(std::uint32_t& value, unsigned count) {
    value = fits(count) ? read_bits(data_, &position_, count) : 0;
  }
  // Fixed bits: another value fails with code.
  void fixed(std::uint32_t expected, unsigned count, EngineResult code) {
    // Data that ends inside the field gives ERR_BUFFER_FULL rather than code, because field fails
    // first.
    std::uint32_t value;
    field(value, count);
    if (error_ == 0 && value != expected)
      fail(code);
  }
  void marker() { fixed(1, 1, ERR_PS_MARKER_BIT); }
  void reserved(std::size_t count) { skip(count); }
  void stuffing(std::size_t bytes) { skip(bytes * 8); }
  // Does nothing when the cursor is already at or past end.
  void stuffing_to(std::size_t end) {
    if (byte_position() < end)
      stuffing(end - byte_position());
  }
  void opaque(std::size_t bytes) { skip(bytes * 8); }
  void bytes(std::uint8_t* out, std::size_t count) {
    if (fits(count * 8))
      std::memcpy(out, data_ + byte_position(), count);
    skip(count * 8);
  }
  // 33 bits as 3, marker, 15, marker, 15, marker.
  void clock(std::uint32_t& high, std::uint32_t& low) {
    std::uint32_t top, middle, bottom;
    field(high, 1);
    field(top, 2);
    marker();
    field(middle, 15);
    marker();
    field(bottom, 15);
    marker();
    // high holds bit 32 and low the other 32 bits. For 90000 the parts are top 0, middle 2 and
    // bottom 24464, as 2 * 32768 + 24464 = 90000. With its markers the clock takes 36 bits.
    low = top << 30 | middle << 15 | bottom;
  }
  // A pack header held in the next length bytes.
  void pack(std::uint32_t length, PackHeader& header) {
    if (!fits(std::size_t{length} * 8))
      return;
    std::size_t pack_length;
    EngineResult r = parse_pack_header(data_ + byte_position(), length, &header, &pack_length);
    if (r < 0)
      fail(r);
    // The cursor moves by the stated length even when the pack header inside is shorter.
    skip(std::size_t{length} * 8);
  }
  // The bit at the cursor is 1 (false at the end of the data).
  bool next_bit_set() const {
    // Running out of data is no error here, so a loop on this test can end at the end of the
    // buffer. Bit 0 of a byte is its highest one.
    return error_ == 0 && position_ < limit_ && (data_[position_ / 8] >> (7 - position_ % 8) & 1);
  }

private:
  void skip(std::size_t count) {
    if (fits(count))
      position_ += count;
  }

  const std::uint8_t* data_;
};

class BitWriter : public BitCursor {
public:
  // The buffer is zeroed here, so fields only set bits.
  BitWriter(std::uint8_t* buffer, std::size_t capacity) : BitCursor(capacity), buffer_(buffer) {
    // The whole capacity is cleared, not just the room the header needs, and this happens even if
    // the build then fails. Callers must not keep data in that range beforehand.
    std::memset(buffer, 0, capacity);
  }

  void field(std::uint32_t value, unsigned count) {
    if (fits(count))
      write_bits(buffer_, &position_, value, count);
  }
  // The error code is unused; it is there so that the templates can call either cursor in the same
  // way.
  void fixed(std::uint32_t value, unsigned count, EngineResult) { field(value, count); }
  void marker() { field(1, 1); }
  void reserved(unsigned count) { field(0xFFFFFFFFu, count); }
  void stuffing(std::size_t bytes) {
    if (fits(bytes * 8)) {
      std::memset(buffer_ + byte_position(), 0xFF, bytes);
      position_ += bytes * 8;
    }
  }
  void stuffing_to(std::size_t end) {
    if (byte_position() < end)
      stuffing(end - byte_position());
  }
  // Bytes left zero.
  void opaque(std::size_t bytes) {
    if (fits(bytes * 8))
      position_ += bytes * 8;
  }
  void bytes(const std::uint8_t* in, std::size_t count) {
    if (fits(count * 8)) {
      std::memcpy(buffer_ + byte_position(), in, count);
      position_ += count * 8;
    }
  }
  void clock(std::uint32_t high, std::uint32_t low) {
    field(high, 1);
    field(low >> 30, 2);
    marker();
    field(low >> 15 & 0x7FFF, 15);
    marker();
    field(low & 0x7FFF, 15);
    marker();
  }
  void pack(std::uint32_t length, const PackHeader& header) {
    if (!fits(std::size_t{length} * 8))
      return;
    // build_pack_header stores the system header's length in its record, and this one is const.
    // Bytes between the built header and length stay zero.
    PackHeader copy = header;
    std::size_t pack_length;
    EngineResult r = build_pack_header(&copy, buffer_ + byte_position(), length, &pack_length);
    if (r < 0)
      fail(r);
    position_ += std::size_t{length} * 8;
  }

private:
  std::uint8_t* buffer_;
};

// The fixed part is 112 bits, so stuffing starts on a byte boundary after 14 bytes. The record
// type is deduced as const for the writer and as non-const for the reader.
template <class Io, class Pack> void pack_fields(Io& io, Pack& h) {
  io.fixed(kPackStartCode, 32, ERR_PS_PACK_START);
  io.fixed(1, 2, ERR_PS_PACK_START);
  io.clock(h.scr_base_high, h.scr_base_low);
  io.field(h.scr_extension, 9);
  io.marker();
  io.field(h.program_mux_rate, 22);
  io.marker();
  io.marker();
  io.reserved(5);
  io.field(h.pack_stuffing_length, 3);
  io.stuffing(h.pack_stuffing_length);
}

template <class Io, class System> void system_fields(Io& io, System& h) {
  io.fixed(kSystemHeaderStartCode, 32, ERR_PS_SYSTEM_START);
  // The value is copied as it stands and is not compared with the entries that follow. The
  // builder's caller must therefore set it: by the standard it counts the bytes after this field,
  // 6 plus 3 for each entry.
  io.field(h.header_length, 16);
  io.marker();
  io.field(h.rate_bound, 22);
  io.marker();
  io.field(h.audio_bound, 6);
  io.field(h.fixed_flag, 1);
  io.field(h.csps_flag, 1);
  io.field(h.system_audio_lock_flag, 1);
  io.field(h.system_video_lock_flag, 1);
  io.marker();
  io.field(h.video_bound, 5);
  io.field(h.packet_rate_restriction_flag, 1);
  io.reserved(7);
}

template <class Io, class Entry> void system_entry_fields(Io& io, Entry& e) {
  io.field(e.stream_id, 8);
  io.fixed(3, 2, ERR_INVALID_PARAMETER);
  io.field(e.pstd_buffer_bound_scale, 1);
  io.field(e.pstd_buffer_size_bound, 13);
}

// Each case uses 5 bits, which with the 3 control bits make one byte. A new case must keep that
// sum or the later fields lose their byte boundary.
template <class Io, class Pes> void trick_mode_fields(Io& io, Pes& h) {
  io.field(h.trick_mode_control, 3);
  switch (h.trick_mode_control) {
  case 0: // fast forward
  case 3: // fast reverse
    io.field(h.field_id, 2);
    io.field(h.intra_slice_refresh, 1);
    io.field(h.frequency_truncation, 2);
    break;
  case 1: // slow motion
  case 4: // slow reverse
    io.field(h.rep_cntrl, 5);
    break;
  case 2: // freeze frame
    io.field(h.field_id, 2);
    io.reserved(3);
    break;
  default:
    io.reserved(5);
  }
}

template <class Io, class Pes> void pes_extension_fields(Io& io, Pes& h) {
  // All flags come before the parts they announce and fill one byte. Each part is a whole number
  // of bytes too, which io.pack and io.bytes need.
  io.field(h.pes_private_data_flag, 1);
  io.field(h.pack_header_field_flag, 1);
  io.field(h.program_packet_sequence_counter_flag, 1);
  io.field(h.pstd_buffer_flag, 1);
  io.reserved(3);
  io.field(h.pes_extension_flag_2, 1);
  if (h.pes_private_data_flag)
    for (auto& word : h.pes_private_data)
      io.field(word, 32);
  if (h.pack_header_field_flag) {
    io.field(h.pack_field_length, 8);
    io.pack(h.pack_field_length, h.pack_header);
  }
  if (h.program_packet_sequence_counter_flag) {
    io.marker();
    io.field(h.program_packet_sequence_counter, 7);
    io.marker();
    io.field(h.mpeg1_mpeg2_identifier, 1);
    io.field(h.original_stuff_length, 6);
  }
  if (h.pstd_buffer_flag) {
    io.fixed(1, 2, ERR_PS_PSTD_PREFIX);
    io.field(h.pstd_buffer_scale, 1);
    io.field(h.pstd_buffer_size, 13);
  }
  if (h.pes_extension_flag_2) {
    io.marker();
    io.field(h.pes_extension_field_length, 7);
    io.bytes(h.pes_extension_field, h.pes_extension_field_length);
  }
}

// The bytes of a PES header up to and including PES_header_data_length.
constexpr std::size_t kPesFixedLength = 9;

template <class Io, class Pes> void pes_fields(Io& io, Pes& h) {
  io.fixed(kPacketStartCodePrefix, 24, ERR_PS_PES_START);
  io.field(h.stream_id, 8);
  io.field(h.pes_packet_length, 16);
  if (stream_has_no_header_extension(h.stream_id)) {
    // The body counts as part of the header here: a pes_packet_length of 100 gives a length of
    // 106, and parsing fails unless all those bytes are present. The writer leaves the body zero.
    io.opaque(h.pes_packet_length);
    return;
  }
  io.fixed(2, 2, ERR_PS_PES_START);
  io.field(h.pes_scrambling_control, 2);
  io.field(h.pes_priority, 1);
  io.field(h.data_alignment_indicator, 1);
  io.field(h.copyright, 1);
  io.field(h.original_or_copy, 1);
  io.field(h.pts_dts_flags, 2);
  io.field(h.escr_flag, 1);
  io.field(h.es_rate_flag, 1);
  io.field(h.dsm_trick_mode_flag, 1);
  io.field(h.additional_copy_info_flag, 1);
  io.field(h.pes_crc_flag, 1);
  io.field(h.pes_extension_flag, 1);
  io.field(h.pes_header_data_length, 8);
  if (h.pts_dts_flags >= 2) {
    // The prefix equals the flags value: 2 when only a PTS follows, 3 when a DTS comes after it.
    // The prefix and clock together take 5 bytes.
    io.fixed(h.pts_dts_flags, 4, ERR_PS_PTS_PREFIX); // '0010' or '0011'
    io.clock(h.pts_high, h.pts_low);
  }
  if (h.pts_dts_flags == 3) {
    io.fixed(1, 4, ERR_PS_DTS_PREFIX);
    io.clock(h.dts_high, h.dts_low);
  }
  if (h.escr_flag) {
    io.reserved(2);
    io.clock(h.escr_base_high, h.escr_base_low);
    io.field(h.escr_extension, 9);
    io.marker();
  }
  if (h.es_rate_flag) {
    io.marker();
    io.field(h.es_rate, 22);
    io.marker();
  }
  if (h.dsm_trick_mode_flag)
    trick_mode_fields(io, h);
  if (h.additional_copy_info_flag) {
    io.marker();
    io.field(h.additional_copy_info, 7);
  }
  if (h.pes_crc_flag)
    io.field(h.previous_pes_packet_crc, 16);
  if (h.pes_extension_flag)
    pes_extension_fields(io, h);
  // With a header data length of 10 and only a PTS, the cursor stands at 14 and moves on to 19.
  // The reader skips those 5 bytes, the writer fills them with 0xFF.
  io.stuffing_to(kPesFixedLength + h.pes_header_data_length);
  // These 4 bytes lie after the header proper, so the returned length is 4 more than the stuffing
  // end.
  if (h.stream_id == STREAM_PRIVATE_1)
    io.field(h.sub_stream_id, 32);
}

// The cursor's failure, or 0 with *length set to the bytes it went over.
EngineResult finish(const BitCursor& cursor, std::size_t* length) {
  // On failure *length is left alone; parse_pack_header depends on that for its zero default.
  if (cursor.error() < 0)
    return cursor.error();
  *length = cursor.byte_position();
  return 0;
}

} // namespace

bool is_video_stream_id(std::uint32_t stream_id) {
  return stream_id >= STREAM_VIDEO && stream_id <= STREAM_VIDEO + 0x0F;
}

bool is_audio_stream_id(std::uint32_t stream_id) {
  return stream_id >= STREAM_AUDIO && stream_id <= STREAM_AUDIO + 0x1F;
}

bool stream_has_no_header_extension(std::uint32_t stream_id) {
  // Both parsing and building branch on this list, so a change here alters the layout in both
  // directions.
  switch (stream_id) {
  case STREAM_PROGRAM_MAP:
  case STREAM_PADDING:
  case STREAM_PRIVATE_2:
  case 0xF0: // ECM
  case 0xF1: // EMM
  case 0xF2: // DSM-CC
  case 0xF8: // ITU-T H.222.1 type E
  case 0xFF: // program stream directory
    return true;
  default:
    return false;
  }
}

void write_bits(std::uint8_t* buffer, std::size_t* bit_position, std::uint32_t value,
                unsigned count) {
  std::size_t position = *bit_position;
  // Writes the highest bits first, one byte per pass. With position 6, count 4 and value 1011 in
  // binary, the first pass puts 10 in the last two bits of the byte and the second puts 11 at the
  // top of the next. Bits are ORed in, so the target must be zero before.
  while (count > 0) {
    unsigned offset = position % 8;
    unsigned taken = count < 8 - offset ? count : 8 - offset;
    unsigned bits = (value >> (count - taken)) & ((1u << taken) - 1);
    buffer[position / 8] |= static_cast<std::uint8_t>(bits << (8 - offset - taken));
    position += taken;
    count -= taken;
  }
  *bit_position = position;
}

EngineResult parse_pack_header(const std::uint8_t* data, std::size_t length, PackHeader* header,
                               std::size_t* pack_length) {
  *header = PackHeader{};
  BitReader in(data, length);
  pack_fields(in, *header);
  std::size_t pack_only;
  if (EngineResult r = finish(in, &pack_only); r < 0)
    return r;
  std::size_t system_length = 0;
  // finish has succeeded, so pack_only is at most length and the subtraction cannot wrap. The size
  // test must come first, as load_be32 reads 4 bytes.
  if (length - pack_only >= 4 && load_be32(data + pack_only) == kSystemHeaderStartCode &&
      parse_system_header(data + pack_only, length - pack_only, &header->system_header,
                          &system_length) < 0)
    header->system_header = SystemHeader{}; // a broken system header counts as none
  // The bytes the system header took up, 0 for none; this is not the header_length field stored
  // inside it.
  header->system_header_length = static_cast<std::uint32_t>(system_length);
  *pack_length = pack_only + system_length;
  return 0;
}

EngineResult build_pack_header(PackHeader* header, std::uint8_t* buffer, std::size_t capacity,
                               std::size_t* pack_length) {
  BitWriter out(buffer, capacity);
  pack_fields(out, std::as_const(*header));
  std::size_t pack_only;
  if (EngineResult r = finish(out, &pack_only); r < 0)
    return r;
  std::size_t system_length = 0;
  // On entry any nonzero value just asks for a system header; the length really built then
  // replaces it. build_system_header clears only the buffer after the pack fields, so those
  // survive.
  if (header->system_header_length != 0) {
    EngineResult r = build_system_header(&header->system_header, buffer + pack_only,
                                         capacity - pack_only, &system_length);
    if (r < 0)
      return r;
    header->system_header_length = static_cast<std::uint32_t>(system_length);
  }
  *pack_length = pack_only + system_length;
  return 0;
}

EngineResult parse_system_header(const std::uint8_t* data, std::size_t length, SystemHeader* header,
                                 std::size_t* header_length) {
  *header = SystemHeader{};
  BitReader in(data, length);
  system_fields(in, *header);
  // An entry begins with a stream id whose top bit is set, while a start code begins with a zero
  // bit, so the first clear bit ends the list. An error ends it too, and header_length plays no
  // part.
  while (in.next_bit_set()) {
    // Entries past the record's room are read and checked, not stored.
    SystemHeaderEntry beyond{};
    bool stored = header->entry_count < kMaxSystemHeaderEntries;
    system_entry_fields(in, stored ? header->entries[header->entry_count] : beyond);
    if (stored && in.error() == 0)
      ++header->entry_count;
  }
  return finish(in, header_length);
}

EngineResult build_system_header(const SystemHeader* header, std::uint8_t* buffer,
                                 std::size_t capacity, std::size_t* header_length) {
  BitWriter out(buffer, capacity);
  system_fields(out, *header);
  for (const SystemHeaderEntry& entry : header->entries) {
    // The list ends at the first zero stream id or at the end of the array; entry_count is not
    // consulted. Entries after a gap are not written.
    if (entry.stream_id == 0)
      break;
    system_entry_fields(out, entry);
  }
  return finish(out, header_length);
}

EngineResult parse_pes_header(const std::uint8_t* data, std::size_t length, PesHeader* header,
                              std::size_t* header_length) {
  *header = PesHeader{};
  BitReader in(data, length);
  // Parts whose flags are clear keep the values of a fresh PesHeader. After a failure the record
  // may be partly filled.
  pes_fields(in, *header);
  return finish(in, header_length);
}

EngineResult build_pes_header(const PesHeader* header, std::uint8_t* buffer, std::size_t capacity,
                              std::size_t* header_length) {
  BitWriter out(buffer, capacity);
  // Lengths and flags are written as the record gives them, so the caller must make them agree
  // with the parts present.
  pes_fields(out, *header);
  return finish(out, header_length);
}
