// Bit access and the pack, system and PES headers: known byte layouts, every
// fixed-bit check with its code, buffer limits, and build/parse round trips
// over every combination of optional fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/ps_syntax.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Spaces may stand between bytes but not inside one. The text must hold an even number of digits,
// because each step takes two characters without looking for the end between them.
Bytes hex(const char* text) {
  Bytes out;
  for (const char* p = text; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

// A small deterministic source of field values.
struct Values {
  // The start value is fixed, so each run of a test draws the same numbers. Adding or removing a
  // call to next() shifts the values drawn after it.
  std::uint32_t state = 12345;
  std::uint32_t next(unsigned width) {
    state = state * 1103515245u + 12345u;
    // The product is formed before the ^, which mixes high bits into the low ones. Without that
    // the lowest bit of such a generator would simply alternate.
    std::uint32_t v = state ^ (state >> 13) * 2654435761u;
    // Shifting a 32-bit 1 by 32 is undefined, so a full-width request skips the mask.
    return width >= 32 ? v : v & ((1u << width) - 1);
  }
};

TEST(BitAccess, WritesAndReadsBackAtEveryOffsetAndWidth) {
  Values values;
  for (unsigned offset = 0; offset < 8; ++offset) {
    for (unsigned count = 1; count <= 32; ++count) {
      std::uint8_t buffer[8] = {};
      std::uint32_t value = values.next(count);
      std::size_t position = offset;
      write_bits(buffer, &position, value, count);
      EXPECT_EQ(position, offset + count);
      position = offset;
      EXPECT_EQ(read_bits(buffer, &position, count), value) << offset << " " << count;
      EXPECT_EQ(position, offset + count);
      // Only the field's own bits are set.
      std::size_t after = offset + count;
      // One read takes at most 32 bits, so that many behind the field are checked, or what is left
      // of the 64. With offset 7 and count 32 the field ends at bit 39 and 25 remain, so the count
      // never drops to 0.
      EXPECT_EQ(read_bits(buffer, &after, 64 - offset - count > 32 ? 32 : 64 - offset - count), 0u);
    }
  }
}

TEST(BitAccess, MostSignificantBitFirst) {
  const std::uint8_t data[] = {0xA5, 0x3C, 0x01, 0x80};
  std::size_t position = 4;
  // Bits 4 to 11 straddle two bytes: 0101 from 0xA5 and 0011 from 0x3C give 0x53. The next read
  // starts at bit 12, the first 1 of the low nibble 1100.
  EXPECT_EQ(read_bits(data, &position, 8), 0x53u);
  EXPECT_EQ(read_bits(data, &position, 1), 1u);
  std::uint8_t out[2] = {};
  position = 3;
  write_bits(out, &position, 0x1FF, 9);
  EXPECT_EQ(out[0], 0x1F);
  EXPECT_EQ(out[1], 0xF0);
}

// A pack header (SCR base 0x1_2345_6789, extension 0x155, rate 10080 bytes/s,
// 3 stuffing bytes) and a system header with two entries.
const char* kPackWithStuffing = "000001BA 6634573C4EAB 009D83 FB FFFFFF";
// The length field 000C counts the 12 bytes behind it, so the header takes 18: 12 fixed bytes and
// two entries of 3. In the entry E0 E0E8 the last two bytes are '11', scale 1 and a 13-bit size of
// 0xE8.
const char* kSystemHeader = "000001BB 000C 80 4EC1 04 E1 7F E0E0E8 C0C020";

TEST(PackHeader, ParsesEveryFieldAndSkipsStuffing) {
  Bytes data = hex(kPackWithStuffing);
  PackHeader h;
  std::size_t length = 0;
  ASSERT_EQ(parse_pack_header(data.data(), data.size(), &h, &length), 0);
  EXPECT_EQ(length, 17u);
  EXPECT_EQ(h.scr_base_high, 1u);
  EXPECT_EQ(h.scr_base_low, 0x23456789u);
  EXPECT_EQ(h.scr_extension, 0x155u);
  EXPECT_EQ(h.program_mux_rate, 10080u);
  EXPECT_EQ(h.pack_stuffing_length, 3u);
  EXPECT_EQ(h.system_header_length, 0u);
}

TEST(PackHeader, SystemHeaderAfterStuffingIsParsedWithIt) {
  Bytes data = hex(kPackWithStuffing);
  Bytes system = hex(kSystemHeader);
  data.insert(data.end(), system.begin(), system.end());
  PackHeader h;
  std::size_t length = 0;
  ASSERT_EQ(parse_pack_header(data.data(), data.size(), &h, &length), 0);
  EXPECT_EQ(length, 17u + 18u);
  // This is the size of the whole system header in bytes, 0 when there is none. The header_length
  // checked below is the field as it stands in the stream, which is 6 less.
  EXPECT_EQ(h.system_header_length, 18u);
  const SystemHeader& s = h.system_header;
  EXPECT_EQ(s.header_length, 12u);
  EXPECT_EQ(s.rate_bound, 10080u);
  EXPECT_EQ(s.audio_bound, 1u);
  EXPECT_EQ(s.fixed_flag, 0u);
  EXPECT_EQ(s.csps_flag, 0u);
  EXPECT_EQ(s.system_audio_lock_flag, 1u);
  EXPECT_EQ(s.system_video_lock_flag, 1u);
  EXPECT_EQ(s.video_bound, 1u);
  EXPECT_EQ(s.packet_rate_restriction_flag, 0u);
  ASSERT_EQ(s.entry_count, 2);
  EXPECT_EQ(s.entries[0], (SystemHeaderEntry{0xE0, 1, 0xE8}));
  EXPECT_EQ(s.entries[1], (SystemHeaderEntry{0xC0, 0, 0x20}));
}

TEST(PackHeader, BrokenSystemHeaderCountsAsNone) {
  // The system header's third marker bit is 0.
  Bytes data = hex("000001BA 440004000401 009D83 F8 000001BB 000C 804EC104 C17F E0E0E8");
  PackHeader h;
  std::size_t length = 0;
  // The pack header itself parses, so the result is 0 and the length stops at its 14 bytes, in
  // front of the refused system header.
  ASSERT_EQ(parse_pack_header(data.data(), data.size(), &h, &length), 0);
  EXPECT_EQ(length, 14u);
  EXPECT_EQ(h.system_header_length, 0u);
  // Fields read before the bad marker bit must not stay behind in the record.
  EXPECT_TRUE(h.system_header == SystemHeader{});
}

TEST(SystemHeader, MoreThanSixtyFourEntriesAreReadButNotStored) {
  // The length field 00D8 is 216: the 6 fixed bytes behind it and 70 entries of 3.
  Bytes data = hex("000001BB 00D8 80 4EC1 04 E1 7F");
  for (int i = 0; i < 70; ++i) {
    Bytes entry = hex("C0E000");
    entry[0] = static_cast<std::uint8_t>(0xC0 + i % 32);
    data.insert(data.end(), entry.begin(), entry.end());
  }
  data.push_back(0x00); // the next start code begins with a 0 bit
  SystemHeader h;
  std::size_t length = 0;
  ASSERT_EQ(parse_system_header(data.data(), data.size(), &h, &length), 0);
  // The length covers all 70 entries, so a caller continues behind the last one although the
  // record keeps 64. Ids repeat after 32 entries, so the last one kept has the id 0xC0 + 31 =
  // 0xDF.
  EXPECT_EQ(length, 12u + 3u * 70u);
  EXPECT_EQ(h.entry_count, 64);
  EXPECT_EQ(h.entries[63].stream_id, 0xC0u + 63u % 32u);
}

// The bytes end where the header ends, and header_length is what the parser has to find by itself
// once payload is added behind them.
struct PesLayoutCase {
  const char* name;
  const char* bytes;
  std::size_t header_length;
  std::function<void(const PesHeader&)> check;
};

class PesLayout : public testing::TestWithParam<PesLayoutCase> {};

// The header takes 9 bytes plus its data length, plus 4 for the sub-stream id of private stream 1,
// which the data length does not include: 9 + 5 + 4 = 18. Stuffing is part of the data length: 5
// of PTS and 7 of stuffing give 9 + 12 = 21.
TEST_P(PesLayout, ParsesToItsHeaderLength) {
  Bytes data = hex(GetParam().bytes);
  data.resize(data.size() + 16, 0xAA); // payload after the header
  PesHeader h;
  std::size_t length = 0;
  ASSERT_EQ(parse_pes_header(data.data(), data.size(), &h, &length), 0);
  EXPECT_EQ(length, GetParam().header_length);
  GetParam().check(h);
}

// PTS 0x1_2345_6789 is 29 8D15 CF13 after '0010'; DTS 0x0_0000_0001 after '0001'.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PesLayout,
    testing::Values(
        PesLayoutCase{"VideoPtsOnly", "000001E0 0800 8180 05 298D15CF13", 14,
                      [](const PesHeader& h) {
                        EXPECT_EQ(h.stream_id, 0xE0u);
                        // The packet claims 2048 bytes while the buffer holds 30, so the parser
                        // has to be content with the header alone.
                        EXPECT_EQ(h.pes_packet_length, 0x800u);
                        EXPECT_EQ(h.original_or_copy, 1u);
                        EXPECT_EQ(h.pts_dts_flags, 2u);
                        // The time stamp has 33 bits: pts_high is the top one, pts_low the other
                        // 32.
                        EXPECT_EQ(h.pts_high, 1u);
                        EXPECT_EQ(h.pts_low, 0x23456789u);
                      }},
        PesLayoutCase{"VideoPtsAndDts", "000001E0 0800 80C0 0A 398D15CF13 1100010003", 19,
                      [](const PesHeader& h) {
                        EXPECT_EQ(h.pts_dts_flags, 3u);
                        EXPECT_EQ(h.pts_low, 0x23456789u);
                        EXPECT_EQ(h.dts_high, 0u);
                        EXPECT_EQ(h.dts_low, 1u);
                      }},
        PesLayoutCase{"StuffingAfterPts", "000001E0 0800 8080 0C 298D15CF13 FFFFFFFFFFFFFF", 21,
                      [](const PesHeader& h) { EXPECT_EQ(h.pes_header_data_length, 12u); }},
        PesLayoutCase{"PrivateStreamOne", "000001BD 0800 8180 05 298D15CF13 FFA10002", 18,
                      [](const PesHeader& h) {
                        EXPECT_EQ(h.stream_id, 0xBDu);
                        EXPECT_EQ(h.sub_stream_id, SUBSTREAM_ADPCM + 2);
                      }},
        PesLayoutCase{"NoHeaderData", "000001C0 0010 8000 00", 9,
                      [](const PesHeader& h) { EXPECT_EQ(h.pts_dts_flags, 0u); }},
        PesLayoutCase{"PrivateStreamTwoIsAllHeader", "000001BF 0004 01020304", 10,
                      [](const PesHeader& h) {
                        // Without a header extension the whole packet counts as header, payload
                        // included: 6 + 4 = 10 bytes.
                        EXPECT_EQ(h.stream_id, 0xBFu);
                        EXPECT_EQ(h.pes_packet_length, 4u);
                      }}),
    [](const auto& info) { return info.param.name; });

TEST(PesHeader, PacketWithoutExtensionMustLieWithinTheLength) {
  Bytes data = hex("000001BF 0064");
  data.resize(106, 0x5A);
  PesHeader h;
  std::size_t length = 0;
  ASSERT_EQ(parse_pes_header(data.data(), data.size(), &h, &length), 0);
  EXPECT_EQ(length, 106u);
  // The packet takes 6 + 100 = 106 bytes. One less is refused, since for these ids the parsed
  // length runs to the end of the packet.
  EXPECT_EQ(parse_pes_header(data.data(), 105, &h, &length), ERR_BUFFER_FULL);
}

// One header with most optional parts, and where each of its fixed bits lies.
// PTS+DTS, ESCR, ES_rate, trick mode 0, copy info, CRC, and a PES extension
// with sequence counter, P-STD and an empty extension field: 38 bytes.
PesHeader full_header() {
  // Each part present here moves the bits behind it, so the bit numbers in the PesFixedBits cases
  // hold for exactly this set of flags.
  PesHeader h{};
  h.stream_id = 0xE0;
  h.pes_packet_length = 100;
  h.pts_dts_flags = 3;
  h.escr_flag = h.es_rate_flag = h.dsm_trick_mode_flag = 1;
  h.additional_copy_info_flag = h.pes_crc_flag = h.pes_extension_flag = 1;
  h.program_packet_sequence_counter_flag = h.pstd_buffer_flag = h.pes_extension_flag_2 = 1;
  // 5 PTS, 5 DTS, 6 ESCR, 3 ES_rate, 1 trick mode, 1 copy info and 2 CRC make 23. The extension
  // adds 1 of flags, 2 of counter, 2 of P-STD and 1 for the empty field. With the 9 bytes ahead
  // that gives 38.
  h.pes_header_data_length = 29;
  return h;
}

// The bit is counted from the first bit of the header, most significant first. An expected 0 marks
// a bit the parser must let pass either way.
struct FixedBitCase {
  const char* name;
  std::size_t bit;
  EngineResult expected;
};

Bytes flipped(Bytes data, std::size_t bit) {
  // Bit 74 becomes 0x80 >> 2 = 0x20 in byte 9, which turns the PTS prefix '0011' into '0001'.
  data[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> bit % 8);
  return data;
}

class PesFixedBits : public testing::TestWithParam<FixedBitCase> {};

TEST_P(PesFixedBits, FlippedBitGivesItsCode) {
  PesHeader h = full_header();
  Bytes data(64);
  std::size_t length = 0;
  ASSERT_EQ(build_pes_header(&h, data.data(), data.size(), &length), 0);
  ASSERT_EQ(length, 38u);
  PesHeader parsed;
  // The header has to parse unchanged first, or an error below would say nothing about the flipped
  // bit. The call also leaves length at 38 for the next one.
  ASSERT_EQ(parse_pes_header(data.data(), length, &parsed, &length), 0);
  Bytes bad = flipped(data, GetParam().bit);
  EXPECT_EQ(parse_pes_header(bad.data(), length, &parsed, &length), GetParam().expected);
}

// Positions follow from the layout: PTS starts at byte 9 (bit 72), DTS at 14, ESCR at 19, ES_rate
// at 25, copy info at 29, the extension flags at 32, the counter at 33, P-STD at 35 and the last
// field at 37. Marker bits share one code, while the PTS, DTS and P-STD prefixes have their own.
INSTANTIATE_TEST_SUITE_P(
    Bits, PesFixedBits,
    testing::Values(FixedBitCase{"StartCodePrefix", 23, ERR_PS_PES_START},
                    FixedBitCase{"TenFirstBit", 48, ERR_PS_PES_START},
                    FixedBitCase{"TenSecondBit", 49, ERR_PS_PES_START},
                    FixedBitCase{"PtsPrefix", 74, ERR_PS_PTS_PREFIX},
                    FixedBitCase{"PtsMarker1", 79, ERR_PS_MARKER_BIT},
                    FixedBitCase{"PtsMarker2", 95, ERR_PS_MARKER_BIT},
                    FixedBitCase{"PtsMarker3", 111, ERR_PS_MARKER_BIT},
                    FixedBitCase{"DtsPrefix", 115, ERR_PS_DTS_PREFIX},
                    FixedBitCase{"DtsMarker1", 119, ERR_PS_MARKER_BIT},
                    FixedBitCase{"DtsMarker2", 135, ERR_PS_MARKER_BIT},
                    FixedBitCase{"DtsMarker3", 151, ERR_PS_MARKER_BIT},
                    FixedBitCase{"EscrReservedNotChecked", 152, 0},
                    FixedBitCase{"EscrMarker1", 157, ERR_PS_MARKER_BIT},
                    FixedBitCase{"EscrMarker2", 173, ERR_PS_MARKER_BIT},
                    FixedBitCase{"EscrMarker3", 189, ERR_PS_MARKER_BIT},
                    FixedBitCase{"EscrExtensionMarker", 199, ERR_PS_MARKER_BIT},
                    FixedBitCase{"EsRateMarker1", 200, ERR_PS_MARKER_BIT},
                    FixedBitCase{"EsRateMarker2", 223, ERR_PS_MARKER_BIT},
                    FixedBitCase{"CopyInfoMarker", 232, ERR_PS_MARKER_BIT},
                    FixedBitCase{"ExtensionReservedNotChecked", 260, 0},
                    FixedBitCase{"CounterMarker1", 264, ERR_PS_MARKER_BIT},
                    FixedBitCase{"CounterMarker2", 272, ERR_PS_MARKER_BIT},
                    FixedBitCase{"PstdPrefixFirst", 280, ERR_PS_PSTD_PREFIX},
                    FixedBitCase{"PstdPrefixSecond", 281, ERR_PS_PSTD_PREFIX},
                    FixedBitCase{"ExtensionTwoMarker", 296, ERR_PS_MARKER_BIT}),
    [](const auto& info) { return info.param.name; });

TEST(PesHeader, PtsPrefixMustMatchTheFlags) {
  // '0011' ahead of a PTS whose flags say PTS only.
  Bytes data = hex("000001E0 0800 8080 05 398D15CF13");
  PesHeader h;
  std::size_t length = 0;
  EXPECT_EQ(parse_pes_header(data.data(), data.size(), &h, &length), ERR_PS_PTS_PREFIX);
}

class PackFixedBits : public testing::TestWithParam<FixedBitCase> {};

// The positions used lie within the 17 pack bytes, so no case touches the system header behind
// them, where a bad bit would not show in the result.
TEST_P(PackFixedBits, FlippedBitGivesItsCode) {
  Bytes data = hex(kPackWithStuffing);
  Bytes system = hex(kSystemHeader);
  data.insert(data.end(), system.begin(), system.end());
  PackHeader h;
  std::size_t length = 0;
  Bytes bad = flipped(data, GetParam().bit);
  EXPECT_EQ(parse_pack_header(bad.data(), bad.size(), &h, &length), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bits, PackFixedBits,
                         testing::Values(FixedBitCase{"StartCode", 31, ERR_PS_PACK_START},
                                         FixedBitCase{"ZeroOneFirst", 32, ERR_PS_PACK_START},
                                         FixedBitCase{"ZeroOneSecond", 33, ERR_PS_PACK_START},
                                         FixedBitCase{"ScrMarker1", 37, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"ScrMarker2", 53, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"ScrMarker3", 69, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"ExtensionMarker", 79, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"RateMarker1", 102, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"RateMarker2", 103, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"ReservedNotChecked", 104, 0},
                                         FixedBitCase{"StuffingNotChecked", 112, 0}),
                         [](const auto& info) { return info.param.name; });

class SystemFixedBits : public testing::TestWithParam<FixedBitCase> {};

// Parsed on its own, a bad system header gives its error code. Behind a pack header the same error
// only makes it count as absent, as BrokenSystemHeaderCountsAsNone shows.
TEST_P(SystemFixedBits, FlippedBitGivesItsCode) {
  Bytes bad = flipped(hex(kSystemHeader), GetParam().bit);
  SystemHeader h;
  std::size_t length = 0;
  EXPECT_EQ(parse_system_header(bad.data(), bad.size(), &h, &length), GetParam().expected);
}

// The '11' inside an entry gives ERR_INVALID_PARAMETER, not the marker code. Entries start at bits
// 96 and 120 with 8 bits of stream id, so their pairs lie at 104 and 128.
INSTANTIATE_TEST_SUITE_P(Bits, SystemFixedBits,
                         testing::Values(FixedBitCase{"StartCode", 31, ERR_PS_SYSTEM_START},
                                         FixedBitCase{"Marker1", 48, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"Marker2", 71, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"Marker3", 82, ERR_PS_MARKER_BIT},
                                         FixedBitCase{"ReservedNotChecked", 89, 0},
                                         FixedBitCase{"EntryOnesFirst", 104, ERR_INVALID_PARAMETER},
                                         FixedBitCase{"EntryOnesSecond", 129,
                                                      ERR_INVALID_PARAMETER}),
                         [](const auto& info) { return info.param.name; });

// Every proper prefix of a header fails as not fitting, for parse and build.
TEST(BufferLimits, EveryShorterLengthOrCapacityIsBufferFull) {
  PackHeader pack{};
  pack.pack_stuffing_length = 2;
  // Not a real length, which would be at least 12; being non-zero, it asks the builder for a
  // system header.
  pack.system_header_length = 1;
  pack.system_header.entries[0] = {0xE0, 1, 100};
  PesHeader pes = full_header();
  pes.stream_id = STREAM_PRIVATE_1;
  pes.sub_stream_id = SUBSTREAM_DUV;
  pes.pack_header_field_flag = 1;
  pes.pack_field_length = 14;
  // One byte for the length of the pack field and 14 for a bare pack header. The whole PES header
  // is then 9 + 44 + 4 = 57 bytes.
  pes.pes_header_data_length += 15;

  // parsed_prefix(n): the length a parse of the first n bytes gives, 0 when
  // it must be ERR_BUFFER_FULL. A pack without room for its system header
  // simply has none; a system header ends where its entries end.
  struct Header {
    const char* name;
    std::function<EngineResult(std::uint8_t*, std::size_t, std::size_t*)> build, parse;
    std::function<std::size_t(std::size_t)> parsed_prefix;
  };
  const Header headers[] = {
      {"pack",
       [&](std::uint8_t* b, std::size_t n, std::size_t* l) {
         // Each call builds from a fresh copy, so one call cannot alter the record that the next
         // capacity is tried with.
         PackHeader copy = pack;
         return build_pack_header(&copy, b, n, l);
       },
       [](std::uint8_t* b, std::size_t n, std::size_t* l) {
         PackHeader h;
         return parse_pack_header(b, n, &h, l);
       },
       // 16 pack bytes, then a system header that is whole at its fixed 12 bytes.
       [](std::size_t n) -> std::size_t { return n == 28   ? 28
                                                 : n >= 16 ? 16
                                                           : 0; }},
      {"system",
       [&](std::uint8_t* b, std::size_t n, std::size_t* l) {
         return build_system_header(&pack.system_header, b, n, l);
       },
       [](std::uint8_t* b, std::size_t n, std::size_t* l) {
         SystemHeader h;
         return parse_system_header(b, n, &h, l);
       },
       [](std::size_t n) -> std::size_t { return n == 12 ? 12 : 0; }},
      {"pes",
       [&](std::uint8_t* b, std::size_t n, std::size_t* l) {
         return build_pes_header(&pes, b, n, l);
       },
       [](std::uint8_t* b, std::size_t n, std::size_t* l) {
         PesHeader h;
         return parse_pes_header(b, n, &h, l);
       },
       [](std::size_t) -> std::size_t { return 0; }}};
  for (const Header& header : headers) {
    SCOPED_TRACE(header.name);
    Bytes full(128);
    std::size_t length = 0;
    ASSERT_EQ(header.build(full.data(), full.size(), &length), 0);
    // For the pack, 28 bytes end with a system header that is complete without entries. At 29 the
    // next byte begins with a 1 bit and announces an entry that is cut off, so the system header
    // counts as absent and the length falls back to 16.
    for (std::size_t n = 0; n < length; ++n) {
      std::size_t parsed = 0;
      Bytes room(n + 8, 0xEE); // guard bytes after the capacity stay untouched
      EXPECT_EQ(header.build(room.data(), n, &parsed), ERR_BUFFER_FULL) << n;
      EXPECT_EQ(room[n], 0xEE) << n;
      // A copy of exactly n bytes, so that reading too far leaves the allocation and a memory
      // checker can notice it.
      Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
      EngineResult r = header.parse(cut.data(), n, &parsed);
      if (std::size_t expected = header.parsed_prefix(n); expected == 0)
        EXPECT_EQ(r, ERR_BUFFER_FULL) << n;
      else
        EXPECT_TRUE(r == 0 && parsed == expected) << n;
    }
  }
}

TEST(BufferLimits, PackHeaderIntoThirteenBytes) {
  PackHeader h{};
  std::uint8_t buffer[13];
  std::size_t length = 0;
  EXPECT_EQ(build_pack_header(&h, buffer, sizeof buffer, &length), ERR_BUFFER_FULL);
}

// The optional parts of a PES header, one bit each, enumerated as a table of
// all combinations. Values are filled only where the flags make them present,
// so a parse of the built header must give the record back exactly.
enum PesPart : unsigned {
  kPrivateOne = 1 << 0,
  kEscr = 1 << 1,
  kEsRate = 1 << 2,
  kCopyInfo = 1 << 3,
  kCrc = 1 << 4,
  kPrivateData = 1 << 5,
  kPackField = 1 << 6,
  kSequenceCounter = 1 << 7,
  kPstd = 1 << 8,
  kExtensionTwo = 1 << 9,
  kExtraStuffing = 1 << 10,
  // Not a flag but the number of flags above, which gives the round trip 1 << 11 = 2048 sets. A
  // new part needs the next free bit and a higher count.
  kPartCount = 11
};

// The record must come in zeroed, because without a system header that part is left alone and has
// to equal what the parser leaves. The widths are those of the stream's fields; a wider value
// would lose bits and come back different.
void fill_pack(PackHeader& p, Values& v, bool with_system) {
  p.scr_base_high = v.next(1);
  p.scr_base_low = v.next(32);
  p.scr_extension = v.next(9);
  p.program_mux_rate = v.next(22);
  p.pack_stuffing_length = v.next(3);
  if (!with_system)
    return;
  SystemHeader& s = p.system_header;
  // Any 16-bit value, unrelated to the entries. The round trip holds only if this field is carried
  // as it is and the entries are found by their leading 1 bit.
  s.header_length = v.next(16);
  s.rate_bound = v.next(22);
  s.audio_bound = v.next(6);
  s.fixed_flag = v.next(1);
  s.csps_flag = v.next(1);
  s.system_audio_lock_flag = v.next(1);
  s.system_video_lock_flag = v.next(1);
  s.video_bound = v.next(5);
  s.packet_rate_restriction_flag = v.next(1);
  s.entry_count = 1 + static_cast<int>(v.next(2));
  // The top bit of each id is forced to 1, since a byte with a leading 0 would end the list.
  for (int i = 0; i < s.entry_count; ++i)
    s.entries[i] = {0x80 | v.next(7), v.next(1), v.next(13)};
  p.system_header_length = 12 + 3 * s.entry_count;
}

// Here pts_dts is the value of the flags field, and a trick_mode of -1 means none. Each branch
// fills the fields of one part and adds their size to length, which has to match what the builder
// writes.
PesHeader make_pes(unsigned parts, unsigned pts_dts, int trick_mode, Values& v) {
  PesHeader h{};
  h.stream_id = parts & kPrivateOne ? STREAM_PRIVATE_1 : STREAM_VIDEO + v.next(4);
  if (parts & kPrivateOne)
    h.sub_stream_id = v.next(32);
  // Drawn without regard to the real size, so the round trip holds only while the parser does not
  // compare the two.
  h.pes_packet_length = v.next(16);
  h.pes_scrambling_control = v.next(2);
  h.pes_priority = v.next(1);
  h.data_alignment_indicator = v.next(1);
  h.copyright = v.next(1);
  h.original_or_copy = v.next(1);
  unsigned length = 0;
  h.pts_dts_flags = pts_dts;
  if (pts_dts >= 2) {
    h.pts_high = v.next(1);
    h.pts_low = v.next(32);
    length += 5;
  }
  if (pts_dts == 3) {
    h.dts_high = v.next(1);
    h.dts_low = v.next(32);
    length += 5;
  }
  if (parts & kEscr) {
    h.escr_flag = 1;
    h.escr_base_high = v.next(1);
    h.escr_base_low = v.next(32);
    h.escr_extension = v.next(9);
    length += 6;
  }
  if (parts & kEsRate) {
    h.es_rate_flag = 1;
    h.es_rate = v.next(22);
    length += 3;
  }
  if (trick_mode >= 0) {
    h.dsm_trick_mode_flag = 1;
    h.trick_mode_control = static_cast<std::uint32_t>(trick_mode);
    // The mode takes 3 bits of its byte and decides what the other 5 mean: 2 + 1 + 2 for modes 0
    // and 3, one field for 1 and 4, two bits for 2, nothing for 5 to 7. Fields the mode does not
    // carry must stay 0, as the parser cannot give them back.
    if (trick_mode == 0 || trick_mode == 3) {
      h.field_id = v.next(2);
      h.intra_slice_refresh = v.next(1);
      h.frequency_truncation = v.next(2);
    } else if (trick_mode == 1 || trick_mode == 4) {
      h.rep_cntrl = v.next(5);
    } else if (trick_mode == 2) {
      h.field_id = v.next(2);
    }
    length += 1;
  }
  if (parts & kCopyInfo) {
    h.additional_copy_info_flag = 1;
    h.additional_copy_info = v.next(7);
    length += 1;
  }
  if (parts & kCrc) {
    h.pes_crc_flag = 1;
    h.previous_pes_packet_crc = v.next(16);
    length += 2;
  }
  const unsigned extension = kPrivateData | kPackField | kSequenceCounter | kPstd | kExtensionTwo;
  // The extension parts share one byte of flags, counted once however many of them are present.
  if (parts & extension) {
    h.pes_extension_flag = 1;
    length += 1;
  }
  if (parts & kPrivateData) {
    h.pes_private_data_flag = 1;
    for (auto& word : h.pes_private_data)
      word = v.next(32);
    length += 16;
  }
  if (parts & kPackField) {
    h.pack_header_field_flag = 1;
    fill_pack(h.pack_header, v, v.next(1) != 0);
    // Room for the pack and 0..3 spare bytes after it.
    h.pack_field_length =
        14 + h.pack_header.pack_stuffing_length + h.pack_header.system_header_length + v.next(2);
    // The extra 1 is the byte holding the field's length. The parser needs that length to step
    // over the spare bytes, which the pack header does not mention.
    length += 1 + h.pack_field_length;
  }
  if (parts & kSequenceCounter) {
    h.program_packet_sequence_counter_flag = 1;
    h.program_packet_sequence_counter = v.next(7);
    h.mpeg1_mpeg2_identifier = v.next(1);
    h.original_stuff_length = v.next(6);
    length += 2;
  }
  if (parts & kPstd) {
    h.pstd_buffer_flag = 1;
    h.pstd_buffer_scale = v.next(1);
    h.pstd_buffer_size = v.next(13);
    length += 2;
  }
  if (parts & kExtensionTwo) {
    h.pes_extension_flag_2 = 1;
    // 0 to 127 bytes. The rest of the array stays 0, so that it compares equal after parsing.
    h.pes_extension_field_length = v.next(7);
    for (std::uint32_t i = 0; i < h.pes_extension_field_length; ++i)
      h.pes_extension_field[i] = static_cast<std::uint8_t>(v.next(8));
    length += 1 + h.pes_extension_field_length;
  }
  // What exceeds the fields is stuffing, here 1 to 8 bytes. With all parts at their largest the
  // sum is 229, which still fits the single byte of this field.
  h.pes_header_data_length = length + (parts & kExtraStuffing ? 1 + v.next(3) : 0);
  return h;
}

TEST(RoundTrip, PesHeaderForEveryCombinationOfOptionalFields) {
  Values v;
  Bytes buffer(512);
  const unsigned pts_dts_choices[] = {0, 2, 3};
  // 2048 sets of parts, 3 flag values and 9 trick modes make 55296 headers. The largest takes 9 +
  // 229 + 4 = 242 bytes, well within the buffer.
  for (unsigned parts = 0; parts < (1u << kPartCount); ++parts) {
    for (unsigned pts_dts : pts_dts_choices) {
      for (int trick_mode = -1; trick_mode < 8; ++trick_mode) {
        PesHeader h = make_pes(parts, pts_dts, trick_mode, v);
        std::size_t built = 0;
        ASSERT_EQ(build_pes_header(&h, buffer.data(), buffer.size(), &built), 0);
        std::size_t expected = 9 + h.pes_header_data_length + (parts & kPrivateOne ? 4 : 0);
        ASSERT_EQ(built, expected) << parts << " " << pts_dts << " " << trick_mode;
        PesHeader parsed;
        std::size_t length = 0;
        ASSERT_EQ(parse_pes_header(buffer.data(), built, &parsed, &length), 0);
        EXPECT_EQ(length, built);
        ASSERT_TRUE(parsed == h) << parts << " " << pts_dts << " " << trick_mode;
      }
    }
  }
}

TEST(RoundTrip, PackAndSystemHeaders) {
  Values v;
  Bytes buffer(256);
  for (int i = 0; i < 200; ++i) {
    PackHeader h{};
    fill_pack(h, v, i % 2 == 1);
    // The builder gets a copy, so h remains the untouched reference for the parsed record and for
    // the length the builder leaves behind.
    PackHeader asked = h;
    std::size_t built = 0;
    ASSERT_EQ(build_pack_header(&asked, buffer.data(), buffer.size(), &built), 0);
    EXPECT_EQ(asked.system_header_length, h.system_header_length);
    EXPECT_EQ(built, 14 + h.pack_stuffing_length + h.system_header_length);
    PackHeader parsed;
    std::size_t length = 0;
    ASSERT_EQ(parse_pack_header(buffer.data(), built, &parsed, &length), 0);
    EXPECT_EQ(length, built);
    ASSERT_TRUE(parsed == h) << i;
  }
}

TEST(RoundTrip, PacketWithoutExtensionBuildsItsStartOnly) {
  PesHeader h{};
  h.stream_id = STREAM_PRIVATE_2;
  h.pes_packet_length = 20;
  Bytes buffer(26, 0x77);
  std::size_t built = 0;
  ASSERT_EQ(build_pes_header(&h, buffer.data(), buffer.size(), &built), 0);
  EXPECT_EQ(built, 26u);
  // The 0x77 bytes have turned to 0: the builder clears the payload area. StreamBuilder::pes
  // therefore has to copy its payload in after building the header, not before.
  EXPECT_EQ(buffer, hex("000001BF 0014 0000000000000000000000000000000000000000"));
  EXPECT_EQ(build_pes_header(&h, buffer.data(), 25, &built), ERR_BUFFER_FULL);
}

TEST(StreamIds, KindsOfStreamIds) {
  // Both ends of each range and their outer neighbours are tried: video is 0xE0 to 0xEF, audio
  // 0xC0 to 0xDF.
  EXPECT_TRUE(is_video_stream_id(0xE0) && is_video_stream_id(0xEF));
  EXPECT_FALSE(is_video_stream_id(0xDF) || is_video_stream_id(0xF0));
  EXPECT_TRUE(is_audio_stream_id(0xC0) && is_audio_stream_id(0xDF));
  EXPECT_FALSE(is_audio_stream_id(0xBF) || is_audio_stream_id(0xE0));
  for (std::uint32_t id : {0xBC, 0xBE, 0xBF, 0xF0, 0xF1, 0xF2, 0xF8, 0xFF})
    EXPECT_TRUE(stream_has_no_header_extension(id)) << id;
  // Private stream 1 (0xBD) has the extension although private stream 2 (0xBF) has none. A wrong
  // answer would make the parser take payload for flags, or flags for payload.
  for (std::uint32_t id : {0xBD, 0xC0, 0xE0, 0xF3, 0xFA})
    EXPECT_FALSE(stream_has_no_header_extension(id)) << id;
}

} // namespace
