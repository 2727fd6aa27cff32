// The audio streams of ZMS files: streams multiplexed by kelmux m from ADS
// files written by kelmux e, listed with their parameters and delivered
// whole and apart (also when their last packets carry stuffing, when numbers
// repeat across kinds or pass 255, and when pack headers carry stuffing);
// and hand-built program streams for the scan's rules.
#include <map>

#include "tests/formats/formats_support.h"

namespace {

constexpr std::uint32_t kPcm = 0xFFA00000;
constexpr std::uint32_t kAdpcm = 0xFFA10000;
constexpr std::uint32_t kData = 0xFF900000;

// A small program stream written by hand: pack headers, a system header,
// private stream 1 packets and padding.
struct ZmsBuilder {
  Bytes bytes;

  ZmsBuilder() {
    pack();
    append({0x00, 0x00, 0x01, 0xBB, 0x00, 0x06, 0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF});
  }
  void append(std::initializer_list<std::uint8_t> b) { bytes.insert(bytes.end(), b); }
  void append(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void pack() {
    append({0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8});
  }
  // A private stream 1 packet with n header data bytes (stuffing).
  void packet(std::uint32_t id, const Bytes& payload, std::uint8_t n = 10) {
    const std::size_t length = 3 + n + 4 + payload.size();
    append({0x00, 0x00, 0x01, 0xBD, static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length), 0x81, 0x80, n});
    bytes.insert(bytes.end(), n, 0xFF);
    append({static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
            static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
    append(payload);
  }
  void padding(std::size_t length) {
    append({0x00, 0x00, 0x01, 0xBE, static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length)});
    bytes.insert(bytes.end(), length, 0xFF);
  }
  Bytes finish() {
    append({0x00, 0x00, 0x01, 0xB9});
    return bytes;
  }
};

// The header data length N of the last private stream 1 packet of every
// sub-stream, walking the file as the program stream syntax lays it out.
std::map<std::uint32_t, int> last_packet_header_lengths(const Bytes& zms) {
  std::map<std::uint32_t, int> last;
  std::size_t p = 0;
  while (p + 4 <= zms.size() && zms[p + 3] != 0xB9) {
    if (zms[p + 3] == 0xBA) {
      p += 14 + (zms[p + 13] & 7);
      continue;
    }
    const std::size_t length = zms[p + 4] << 8 | zms[p + 5];
    if (zms[p + 3] == 0xBD) {
      const int n = zms[p + 8];
      last[be32_at(zms, p + 9 + n)] = n;
    }
    p += 6 + length;
  }
  return last;
}

// Gives every pack header three stuffing bytes.
Bytes stuff_pack_headers(const Bytes& zms) {
  Bytes out;
  std::size_t p = 0;
  while (p < zms.size()) {
    const std::size_t start = p;
    if (zms[p + 3] == 0xBA) {
      out.insert(out.end(), zms.begin() + p, zms.begin() + p + 14);
      out.back() = static_cast<std::uint8_t>((out.back() & 0xF8) | 3);
      out.insert(out.end(), 3, 0xFF);
      p += 14;
      continue;
    }
    p = zms[p + 3] == 0xB9 ? zms.size() : p + 6 + (zms[p + 4] << 8 | zms[p + 5]);
    out.insert(out.end(), zms.begin() + start, zms.begin() + p);
  }
  return out;
}

// An ADS file written by kelmux e from a tone of frames frames.
std::string kelmux_ads(const ScratchDir& dir, const std::string& name, std::size_t frames,
                       int channels, bool adpcm, int interleave) {
  const std::string wav = dir.file(name + ".wav");
  write_bytes(wav, wav_file(tone(frames, channels, 22050, 300 + 100 * channels), 22050,
                            static_cast<std::uint16_t>(channels)));
  std::vector<std::string> args{"e", "-o", "-is:" + std::to_string(interleave)};
  if (adpcm)
    args.push_back("-a");
  args.insert(args.end(), {wav, dir.file(name + ".ads")});
  const ProcessResult r = run_kelmux(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.file(name + ".ads");
}

struct MuxStream {
  std::string kind; // pcm, adpcm, data
  int number;
  std::string input;
};

// A ZMS file written by kelmux m; packets of exactly packet_size bytes when given.
std::string kelmux_zms(const ScratchDir& dir, const std::vector<MuxStream>& streams,
                       int packet_size = 0) {
  std::string text = "zms\n";
  for (const MuxStream& s : streams) {
    text += "stream " + s.kind + ":" + std::to_string(s.number) + "\n  input \"" + s.input + "\"\n";
    if (packet_size != 0)
      text += "  min_packet_size " + std::to_string(packet_size) + "\n  max_packet_size " +
              std::to_string(packet_size) + "\n";
    if (s.kind == "data")
      text += "  rate 20000\n";
    text += "end\n";
  }
  write_text(dir.file("movie.mux"), text + "end\n");
  const ProcessResult r = run_kelmux({"m", "-o", dir.file("movie.mux"), dir.file("movie.zms")});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.file("movie.zms");
}

// The PCM of an ADS file read as WUK.
Bytes wuk_pcm(const std::string& ads) {
  AudioSession session;
  EXPECT_TRUE(detect(session, ads));
  const StreamRead r = read_stream(session);
  EXPECT_TRUE(r.ended);
  return r.bytes;
}

void expect_streams_as_their_ads_files(const std::string& zms,
                                       const std::vector<MuxStream>& streams,
                                       const std::vector<FormatKind>& formats) {
  AudioSession session;
  ASSERT_TRUE(detect(session, zms)) << testing::PrintToString(recorded_box_texts());
  ASSERT_EQ(session.streams.entries.size(), streams.size());
  for (std::size_t i = 0; i < streams.size(); ++i) {
    ASSERT_TRUE(select_stream(session, i));
    AudioSession ads;
    ASSERT_TRUE(detect(ads, streams[i].input));
    const FileParams& e = session.input;
    EXPECT_EQ(e.stream_number, streams[i].number) << i;
    EXPECT_EQ(e.format, formats[i]) << i;
    EXPECT_EQ(e.sample_rate, ads.input.sample_rate) << i;
    EXPECT_EQ(e.channels, ads.input.channels) << i;
    EXPECT_EQ(e.interleave, ads.input.interleave) << i;
    EXPECT_EQ(e.data_length, ads.input.data_length) << i;
    const StreamRead r = read_stream(session);
    EXPECT_TRUE(r.ended) << i;
    EXPECT_FALSE(r.failed) << i;
    const Bytes expected = wuk_pcm(streams[i].input);
    EXPECT_EQ(r.bytes.size(), expected.size()) << "stream " << i;
    EXPECT_TRUE(r.bytes == expected) << "stream " << i;
  }
  EXPECT_TRUE(recorded_boxes().empty());
}

TEST(ZmsStreams, TwoAdsStreamsOfKelmuxAreListedAndDeliverTheirSound) {
  ScratchDir dir;
  const std::vector<MuxStream> streams = {
      {"adpcm", 0, kelmux_ads(dir, "music", 30000, 2, true, 32)},
      {"pcm", 1, kelmux_ads(dir, "voice", 20000, 1, false, 512)},
  };
  const std::string zms = kelmux_zms(dir, streams);
  expect_streams_as_their_ads_files(zms, streams, {FormatKind::ZmsAdpcm, FormatKind::ZmsPcm});
  // The PCM stream is its source, then the zeros that fill its last unit.
  AudioSession session;
  ASSERT_TRUE(detect(session, zms));
  ASSERT_TRUE(select_stream(session, 1));
  const Pcm pcm = pcm_of(read_stream(session).bytes);
  const Pcm source = tone(20000, 1, 22050, 400);
  ASSERT_EQ(pcm.size(), 20224u); // 79 units of 512 bytes
  EXPECT_TRUE(std::equal(source.begin(), source.end(), pcm.begin()));
  EXPECT_TRUE(std::all_of(pcm.begin() + 20000, pcm.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(ZmsStreams, StreamsEndingInStuffedPacketsStayWholeAndApart) {
  // Packets of exactly 1000 bytes carry 977 payload bytes; these ADS sizes
  // leave 3, 2 and 1 bytes of each stream's last packet as header stuffing.
  ScratchDir dir;
  const std::vector<MuxStream> streams = {
      {"pcm", 0, kelmux_ads(dir, "p0", 5350, 1, false, 16)},
      {"adpcm", 0, kelmux_ads(dir, "a0", 8450, 2, true, 16)},
      {"adpcm", 257, kelmux_ads(dir, "a257", 15250, 1, true, 16)},
  };
  const std::string zms = kelmux_zms(dir, streams, 1000);
  const std::map<std::uint32_t, int> expected = {{kPcm, 13}, {kAdpcm, 12}, {kAdpcm + 257, 11}};
  ASSERT_EQ(last_packet_header_lengths(read_bytes(zms)), expected);
  const std::vector<FormatKind> formats = {FormatKind::ZmsPcm, FormatKind::ZmsAdpcm,
                                           FormatKind::ZmsAdpcm};
  expect_streams_as_their_ads_files(zms, streams, formats);
  // The same with three stuffing bytes after every pack header.
  const std::string stuffed = dir.file("stuffed.zms");
  write_bytes(stuffed, stuff_pack_headers(read_bytes(zms)));
  ASSERT_NE(read_bytes(stuffed).size(), read_bytes(zms).size());
  expect_streams_as_their_ads_files(stuffed, streams, formats);
}

TEST(ZmsStreams, DataStreamOneIsSoundOnlyWhenItHoldsAnAdsHeader) {
  ScratchDir dir;
  const Bytes ads = wuk_file(1, 11025, 1, 0x200, bytes_of(tone(256, 1, 11025)));
  const Bytes opaque(600, 0x5A);
  ZmsBuilder plain;
  plain.packet(kData + 1, opaque); // opaque data: passed over without a word
  plain.packet(kData + 2, ads);    // data stream 2 is never sound
  plain.packet(kPcm + 3, ads);
  ZmsBuilder sound;
  sound.packet(kData + 1, ads);
  for (const auto& [bytes, numbers] : std::vector<std::pair<Bytes, std::vector<int>>>{
           {plain.finish(), {3}}, {sound.finish(), {1}}}) {
    write_bytes(dir.file("data.zms"), bytes);
    AudioSession session;
    ASSERT_TRUE(detect(session, dir.file("data.zms")));
    EXPECT_TRUE(recorded_boxes().empty());
    ASSERT_EQ(session.streams.entries.size(), numbers.size());
    EXPECT_EQ(session.streams.entries[0].stream_number, numbers[0]);
    EXPECT_EQ(session.input.format, FormatKind::ZmsPcm);
    EXPECT_EQ(pcm_of(read_stream(session).bytes), tone(256, 1, 11025));
  }
}

TEST(ZmsStreams, RefusedHeaderIsShownOnceAndTheScanGoesOn) {
  ZmsBuilder zms;
  const Bytes bad = wuk_file(0, 11025, 1, 0x200, Bytes(512, 0));
  const Bytes good = wuk_file(16, 11025, 1, 0x10, Bytes(32, 0));
  zms.packet(kPcm + 1, bad);
  zms.packet(kPcm + 1, bad); // the same stream again: not read again
  zms.packet(kAdpcm + 2, good);
  ScratchDir dir;
  write_bytes(dir.file("a.zms"), zms.finish());
  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("a.zms")));
  EXPECT_EQ(
      recorded_box_texts(),
      std::vector<std::string>{"Invalid WUK format.\n\nType ID unknown! Maybe a new format type?"});
  ASSERT_EQ(session.streams.entries.size(), 1u);
  EXPECT_EQ(session.input.stream_number, 2);
  EXPECT_EQ(session.input.format, FormatKind::ZmsAdpcm);
}

TEST(ZmsStreams, MoreThan256StreamsListTheFirst256) {
  ZmsBuilder zms;
  for (std::uint32_t n = 0; n < 300; ++n)
    zms.packet(kAdpcm + n, wuk_file(16, 8000 + n, 1, 0x10, Bytes(32, 0)));
  ScratchDir dir;
  write_bytes(dir.file("many.zms"), zms.finish());
  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("many.zms")));
  ASSERT_EQ(session.streams.entries.size(), 256u);
  EXPECT_EQ(session.streams.entries[255].stream_number, 255);
  EXPECT_EQ(session.streams.entries[255].sample_rate, 8255u);
}

TEST(ZmsStreams, ScanStopsAtTheScanSizeUnlessFull) {
  // Audio only after 9 MB of padding packets.
  ZmsBuilder zms;
  for (int i = 0; i < 140; ++i)
    zms.padding(65535);
  zms.packet(kPcm, wuk_file(1, 11025, 1, 0x200, Bytes(512, 0)));
  ScratchDir dir;
  write_bytes(dir.file("late.zms"), zms.finish());
  AudioSession session;
  EXPECT_FALSE(detect(session, dir.file("late.zms")));
  EXPECT_EQ(recorded_box_texts(),
            std::vector<std::string>{"ZMS file does not contain an audio stream."});
  EXPECT_EQ(recorded_progress().front(), "begin Scanning ZMS File...");
  EXPECT_EQ(recorded_progress().back(), "end");
  session.settings.zms_full_scan = 1;
  ASSERT_TRUE(detect(session, dir.file("late.zms")));
  EXPECT_EQ(session.input.data_length, 512u);
  EXPECT_EQ(recorded_progress()[recorded_progress().size() - 2], "set 99");
  session.settings.zms_full_scan = 0;
  session.settings.zms_scan_size = 10'000'000;
  EXPECT_TRUE(detect(session, dir.file("late.zms")));
}

TEST(ZmsStreams, BytesThatAreNoStartCodeAreRefused) {
  ZmsBuilder zms;
  zms.packet(kPcm, wuk_file(1, 11025, 1, 0x200, Bytes(512, 0)));
  zms.append({'j', 'u', 'n', 'k', 0, 0});
  ScratchDir dir;
  write_bytes(dir.file("junk.zms"), zms.finish());
  AudioSession session;
  EXPECT_FALSE(detect(session, dir.file("junk.zms")));
  ASSERT_EQ(recorded_boxes().size(), 1u);
  EXPECT_TRUE(recorded_boxes()[0].system_error);
  EXPECT_EQ(recorded_boxes()[0].text, "Invalid ZMS format.");
  EXPECT_EQ(recorded_boxes()[0].error_number, 0); // no system reason to add
}

TEST(ZmsStreams, StreamWithoutItsEndCodeEndsWithTheFile) {
  // The stream's ADS header promises more than its packets carry.
  ZmsBuilder zms;
  zms.packet(kPcm, wuk_file(1, 11025, 1, 0x200, bytes_of(tone(100, 1, 11025))));
  zms.packet(kData + 7, Bytes(600, 0x5A));
  Bytes bytes = zms.bytes;               // no end code
  set_le32(bytes, 26 + 23 + 36, 100000); // after the pack, system and packet headers
  ScratchDir dir;
  write_bytes(dir.file("short.zms"), bytes);
  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("short.zms")));
  const StreamRead r = read_stream(session);
  EXPECT_TRUE(r.ended);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(pcm_of(r.bytes), tone(100, 1, 11025));
}

} // namespace
