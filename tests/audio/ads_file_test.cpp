// The ADS header: layout, reader checks and the byte rate.
#include <gtest/gtest.h>

#include "engine/audio/ads_file.h"
#include "tests/support/files.h"

namespace {

// Serialises a header into a buffer of exactly kAdsHeaderSize bytes, which the tests compare,
// extend with a body or damage.
Bytes header_bytes(const AdsHeader& header) {
  Bytes bytes(kAdsHeaderSize);
  ads_header_write(header, bytes.data());
  return bytes;
}

TEST(AdsFile, HeaderLayoutIsLittleEndianInFieldOrder) {
  // The loop end has four different bytes, so a wrong byte order shows up as 4, 3, 2, 1 out of
  // place.
  AdsHeader h{ADS_FORMAT_ADPCM, 48000, 2, 32, kAdsNoLoop, 0x01020304, 0x100};
  Bytes expected = {'K', 'W', 'h', 'd', 24,  0,   0,   0,   0x10, 0, 0,    0,    0x80, 0xBB,
                    0,   0,   2,   0,   0,   0,   32,  0,   0,    0, 0xFF, 0xFF, 0xFF, 0xFF,
                    4,   3,   2,   1,   'K', 'W', 'b', 'd', 0,    1, 0,    0};
  EXPECT_EQ(header_bytes(h), expected);
}

TEST(AdsFile, ReadHeaderGivesFieldsAndLeavesFileAtStart) {
  ScratchDir dir;
  AdsHeader h{ADS_FORMAT_PCM, 44100, 1, 512, 7, 9, 1024};
  Bytes bytes = header_bytes(h);
  bytes.resize(kAdsHeaderSize + 1024, 0x5A);
  write_bytes(dir.file("a.ads"), bytes);

  AdsFileInfo* info = nullptr;
  ASSERT_EQ(ads_read_header(dir.file("a.ads").c_str(), &info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->format, ADS_FORMAT_PCM);
  EXPECT_EQ(info->sampling_rate, 44100u);
  EXPECT_EQ(info->channels, 1u);
  EXPECT_EQ(info->interleave_size, 512u);
  EXPECT_EQ(info->loop_start, 7u);
  EXPECT_EQ(info->loop_end, 9u);
  EXPECT_EQ(info->body_size, 1024u);
  // Starts at -1 so that the 0 expected below has to come from file_tell.
  std::int64_t at = -1;
  EXPECT_EQ(file_tell(info->file, &at), 0);
  EXPECT_EQ(at, 0);
  ads_file_info_release(info);
}

TEST(AdsFile, ReadHeaderRejectsWrongIdentifiersAndShortFiles) {
  ScratchDir dir;
  Bytes good = header_bytes(AdsHeader{ADS_FORMAT_ADPCM, 48000, 2, 32, 0, 0, 0});
  Bytes bad_body = good;
  // Byte 35 is the last letter of the body identifier at 32 to 35.
  bad_body[35] = 'x';
  Bytes bad_head = good;
  bad_head[0] = 'k';
  // 36 bytes hold both identifiers but stop just before the body size at offset 36.
  Bytes short_file(good.begin(), good.begin() + 36);
  for (const Bytes& bytes : {bad_body, bad_head, short_file, Bytes{}}) {
    write_bytes(dir.file("b.ads"), bytes);
    // A non-null marker, never dereferenced: the null check below passes only if the failing
    // reader clears the pointer.
    AdsFileInfo* info = reinterpret_cast<AdsFileInfo*>(1);
    EXPECT_EQ(ads_read_header(dir.file("b.ads").c_str(), &info), ERR_INVALID_HEK_FILE);
    EXPECT_EQ(info, nullptr);
  }
  AdsFileInfo* info = nullptr;
  EXPECT_EQ(ads_read_header(dir.file("missing.ads").c_str(), &info), ERR_FILE_NOT_EXIST);
  EXPECT_EQ(info, nullptr);
}

// ADPCM stores 28 samples in 16 bytes: 48000 * 2 * 16 / 28 = 54857 after truncation. Other
// formats, the unlisted 0x33 included, count two bytes a sample: 32000 * 2 * 2 = 128000. In the
// last case 0x40000000 * 2 * 16 is 2^35, which leaves 0 in 32 bits.
TEST(AdsFile, ByteRateByFormat) {
  struct Case {
    std::uint32_t format, channels, rate, expected;
  } cases[] = {
      {ADS_FORMAT_ADPCM, 2, 48000, 54857},
      {ADS_FORMAT_PCM, 2, 48000, 192000},
      {ADS_FORMAT_ADPCM, 1, 44100, 25200},
      {ADS_FORMAT_PCM_BIG_ENDIAN, 1, 22050, 44100},
      {0x33, 2, 32000, 128000},
      {ADS_FORMAT_ADPCM, 2, 0x40000000, 0},
  };
  for (const Case& c : cases) {
    // AdsHeader takes the rate before the channels, the reverse of Case.
    AdsHeader h{c.format, c.rate, c.channels, 0, 0, 0, 0};
    EXPECT_EQ(ads_byte_rate(&h), c.expected) << c.format << " " << c.rate;
  }
}

} // namespace
