// Reading input streams as 16-bit PCM: ADS files of kelmux e read as WUK
// (PCM exactly, ADPCM exactly as the block decoder gives and close to the
// source), WAV as sox decodes it, archives entry by entry, stereo chunks
// whose halves end apart, files cut short, and read errors.
#include <cerrno>

#include "tests/formats/formats_support.h"

namespace {

std::string write_file(const ScratchDir& dir, const std::string& name, const Bytes& bytes) {
  write_bytes(dir.file(name), bytes);
  return dir.file(name);
}

struct AdsCase {
  std::string name;
  int channels;
  bool adpcm;
  int interleave;
};

void PrintTo(const AdsCase& c, std::ostream* os) { *os << c.name; }

class KelmuxAds : public testing::TestWithParam<AdsCase> {};

TEST_P(KelmuxAds, ReadsAsWukGiveTheSoundOfTheSource) {
  const AdsCase& c = GetParam();
  constexpr std::size_t kFrames = 5000;
  ScratchDir dir;
  const Pcm source = tone(kFrames, c.channels, 22050);
  const std::string wav = write_file(dir, "in.wav", wav_file(source, 22050, c.channels));
  std::vector<std::string> args{"e", "-o", "-is:" + std::to_string(c.interleave)};
  if (c.adpcm)
    args.push_back("-a");
  args.insert(args.end(), {wav, dir.file("in.ads")});
  ASSERT_EQ(run_kelmux(args).status, 0);
  const Bytes ads = read_bytes(dir.file("in.ads"));
  const Bytes body(ads.begin() + 40, ads.end());

  AudioSession session;
  ASSERT_TRUE(detect(session, dir.file("in.ads")));
  EXPECT_EQ(session.input.format, c.adpcm ? FormatKind::WukAdpcm : FormatKind::WukPcm);
  EXPECT_EQ(session.input.channels, c.channels);
  EXPECT_EQ(session.input.interleave, static_cast<std::uint32_t>(c.interleave));
  const StreamRead r = read_stream(session, 3000);
  ASSERT_TRUE(r.ended);
  EXPECT_FALSE(r.failed);
  const Pcm got = pcm_of(r.bytes);
  const std::vector<Bytes> halves = split_units(body, c.channels, c.interleave);
  if (!c.adpcm) {
    // The source, then the zeros that fill the last unit.
    ASSERT_EQ(got.size(), body.size() / 2);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(source.size()), got.end(),
                            [](std::int16_t s) { return s == 0; }));
    return;
  }
  // Each channel's blocks up to its terminator, decoded by the block decoder.
  std::vector<Pcm> channels;
  for (const Bytes& half : halves)
    channels.push_back(decode_blocks(half));
  EXPECT_TRUE(got == interleave_channels(channels));
  // The encoder's leading zero block comes first, then the source, with the
  // last group filled to 28 frames.
  ASSERT_EQ(got.size(), (28 + (kFrames + 27) / 28 * 28) * c.channels);
  EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 28 * c.channels,
                          [](std::int16_t s) { return s == 0; }));
  const Pcm sound(got.begin() + 28 * c.channels, got.end());
  for (int ch = 0; ch < c.channels; ++ch)
    EXPECT_GT(snr_db(channel_of(source, c.channels, ch), channel_of(sound, c.channels, ch)), 30.0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KelmuxAds,
    testing::Values(AdsCase{"PcmMono512", 1, false, 512}, AdsCase{"PcmStereo512", 2, false, 512},
                    AdsCase{"PcmStereo16", 2, false, 16}, AdsCase{"PcmStereo1024", 2, false, 1024},
                    AdsCase{"AdpcmMono32", 1, true, 32}, AdsCase{"AdpcmStereo16", 2, true, 16},
                    AdsCase{"AdpcmStereo32", 2, true, 32}, AdsCase{"AdpcmStereo512", 2, true, 512}),
    [](const auto& info) { return info.param.name; });

TEST(ReadStream, WavGivesWhatSoxDecodes) {
  for (const char* name : {"sox_11025_2.wav", "ffmpeg_16000_1.wav", "len_29_2.wav"}) {
    const std::string path = media_path(std::string("wavory/") + name);
    AudioSession session;
    ASSERT_TRUE(detect(session, path));
    const StreamRead r = read_stream(session, 1000);
    EXPECT_TRUE(r.ended) << name;
    EXPECT_TRUE(pcm_of(r.bytes) == sox_pcm(path)) << name;
  }
}

TEST(ReadStream, StereoChunkDeliversOnlyTheFramesBothHalvesHave) {
  // Interleave 0x40: four blocks a channel. The left half ends after two
  // blocks, the right after three: two blocks' frames come out, no more.
  const Pcm left = tone(4 * 28, 1, 8000, 300);
  const Pcm right = tone(4 * 28, 1, 8000, 700);
  Bytes body = encode_blocks(left);
  Bytes right_blocks = encode_blocks(right);
  std::copy(adpcm_terminator_block, adpcm_terminator_block + 16, body.begin() + 32);
  std::copy(adpcm_terminator_block, adpcm_terminator_block + 16, right_blocks.begin() + 48);
  body.insert(body.end(), right_blocks.begin(), right_blocks.end());
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, write_file(dir, "a.wuk", wuk_file(16, 8000, 2, 0x40, body))));
  const StreamRead r = read_stream(session, 1000);
  EXPECT_TRUE(r.ended);
  const Pcm l = decode_blocks(Bytes(body.begin(), body.begin() + 32));
  const Pcm rr = decode_blocks(Bytes(body.begin() + 64, body.begin() + 96));
  EXPECT_EQ(r.bytes.size(), 112u * 2);
  EXPECT_TRUE(pcm_of(r.bytes) == interleave_channels({l, rr}));
}

TEST(ReadStream, AdpcmEndsAtItsTerminatorWhateverFollows) {
  const Pcm sound = tone(3 * 28, 1, 8000);
  Bytes blocks = encode_blocks(sound);
  blocks.insert(blocks.end(), adpcm_terminator_block, adpcm_terminator_block + 16);
  const Bytes more = encode_blocks(tone(10 * 28, 1, 8000, 1000));
  blocks.insert(blocks.end(), more.begin(), more.end());
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, write_file(dir, "a.wuk", wuk_file(16, 8000, 1, 0, blocks))));
  for (std::size_t piece : {2u, 56u, 168u, 4096u}) {
    const StreamRead r = read_stream(session, piece);
    EXPECT_TRUE(r.ended) << piece;
    EXPECT_TRUE(pcm_of(r.bytes) == decode_blocks(blocks)) << piece;
    EXPECT_EQ(r.bytes.size(), 3u * 56) << piece;
  }
}

struct ArchiveCase {
  std::string title;
  Bytes (*entry)(std::uint32_t rate, const Bytes& data);
  std::size_t interleave;
  std::vector<Bytes> data;     // of each entry
  std::vector<Bytes> expected; // what each entry reads as, zeros past its data
};

void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.title; }

class Archive : public testing::TestWithParam<ArchiveCase> {};

TEST_P(Archive, EntriesReadApart) {
  const ArchiveCase& c = GetParam();
  Bytes file;
  for (const Bytes& data : c.data) {
    const Bytes entry = c.entry(22050, data);
    file.insert(file.end(), entry.begin(), entry.end());
  }
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, write_file(dir, c.title, file)));
  ASSERT_EQ(session.streams.entries.size(), c.data.size());
  for (std::size_t i = 0; i < c.data.size(); ++i) {
    ASSERT_TRUE(select_stream(session, i));
    const StreamRead r = read_stream(session);
    EXPECT_TRUE(r.ended) << i;
    EXPECT_TRUE(pcm_of(r.bytes) == decode_stereo_body(c.expected[i], c.interleave)) << i;
  }
}

Bytes resized(Bytes b, std::size_t n) {
  b.resize(n, 0);
  return b;
}

const Bytes kFirst = stereo_adpcm_body(tone(5 * 28, 2, 22050, 500), 0x200, 0x02);
const Bytes kSecond = stereo_adpcm_body(tone(64 * 28, 2, 22050, 900), 0x200, 0x02);
const Bytes kSectors = stereo_adpcm_body(tone(2 * 0x800 / 16 * 28, 2, 24000, 500), 0x800, 0x02);
const Bytes kSector = stereo_adpcm_body(tone(0x800 / 16 * 28, 2, 24000, 800), 0x800, 0x02);

INSTANTIATE_TEST_SUITE_P(
    VasAndStz, Archive,
    testing::Values(
        // The first entry holds one and a quarter chunks: the rest of its
        // last chunk reads as zeros, not as the header of the next entry.
        ArchiveCase{"a.vas",
                    vas_entry,
                    0x200,
                    {resized(kFirst, 0x500), kSecond},
                    {resized(kFirst, 0x800), kSecond}},
        ArchiveCase{"a.stz", stz_entry, 0x800, {kSectors, kSector}, {kSectors, kSector}}),
    [](const auto& info) { return info.param.title.substr(2); });

// Cuts every kind of input at several places: each either is refused at
// detection or reads to its end at once, delivering the start of its sound.
TEST(ReadStream, FilesCutShortEndPromptly) {
  ScratchDir dir;
  const Pcm stereo = tone(3000, 2, 22050);
  const Pcm mono = tone(3000, 1, 22050);
  const std::string wav = write_file(dir, "s.wav", wav_file(stereo, 22050, 2));
  ASSERT_EQ(run_kelmux({"e", "-o", "-a", wav, dir.file("adpcm.ads")}).status, 0);
  ASSERT_EQ(run_kelmux({"e", "-o", "-is:64", wav, dir.file("pcm.ads")}).status, 0);
  write_text(dir.file("m.mux"), "zms\nstream adpcm:0\ninput \"" + dir.file("adpcm.ads") +
                                    "\"\nend\nstream pcm:1\ninput \"" + dir.file("pcm.ads") +
                                    "\"\nend\nend\n");
  ASSERT_EQ(run_kelmux({"m", "-o", dir.file("m.mux"), dir.file("m.zms")}).status, 0);
  Bytes lom(64, 0);
  set_tag(lom, 0, "LOMp");
  set_be32(lom, 16, 22050);
  const Bytes lom_blocks = encode_blocks(mono);
  lom.insert(lom.end(), lom_blocks.begin(), lom_blocks.end());
  set_be32(lom, 12, static_cast<std::uint32_t>(lom_blocks.size() + 16));
  const Bytes stereo_body = stereo_adpcm_body(stereo, 0x200, 0x02);
  Bytes raw_adpcm(0x30, 0xEE); // a header of its own, then ADPCM the guess finds at 0x30
  raw_adpcm.insert(raw_adpcm.end(), stereo_body.begin(), stereo_body.end());
  const std::vector<std::pair<std::string, Bytes>> inputs = {
      {"a.wav", read_bytes(wav)},
      {"a.lom", lom},
      {"adpcm.wuk", read_bytes(dir.file("adpcm.ads"))},
      {"pcm.wuk", read_bytes(dir.file("pcm.ads"))},
      {"a.zms", read_bytes(dir.file("m.zms"))},
      {"a.vas", vas_entry(22050, stereo_body)},
      {"a.stz", stz_entry(22050, stereo_body)},
      {"adpcm.raw", raw_adpcm},
      {"pcm.raw", bytes_of(stereo)},
  };
  std::size_t cuts_read = 0;
  for (const auto& [name, whole] : inputs) {
    AudioSession full;
    ASSERT_TRUE(detect(full, write_file(dir, "whole_" + name, whole))) << name;
    for (std::size_t s = 0; s < std::max<std::size_t>(1, full.streams.entries.size()); ++s) {
      if (!full.streams.entries.empty())
        select_stream(full, s);
      const Bytes reference = read_stream(full).bytes;
      for (const double share : {0.05, 0.33, 0.5, 0.9, 0.999}) {
        const auto cut = static_cast<std::size_t>(static_cast<double>(whole.size()) * share);
        const std::string path =
            write_file(dir, "cut_" + name,
                       Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        AudioSession session;
        if (!detect(session, path) || session.input.format != full.input.format)
          continue; // refused, or too short to be taken for what it was
        if (!session.streams.entries.empty() && !select_stream(session, s))
          continue; // the cut came before this stream
        const StreamRead r = read_stream(session, 4410);
        ++cuts_read;
        const std::string where =
            name + " stream " + std::to_string(s) + " cut at " + std::to_string(cut);
        ASSERT_TRUE(r.ended) << where;
        EXPECT_FALSE(r.failed) << where;
        EXPECT_LE(r.calls, r.bytes.size() / 4410 + 2) << where;
        // The last chunk may hold zeros past the cut: at most a decoded
        // stereo ADPCM chunk (2 x interleave / 16 blocks of 56 bytes) or a block.
        const std::size_t last_chunk = 2 * session.input.interleave / 16 * 56 + 56;
        EXPECT_LE(r.bytes.size(), reference.size() + last_chunk) << where;
        const std::size_t sure = r.bytes.size() > last_chunk ? r.bytes.size() - last_chunk : 0;
        EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(sure),
                               reference.begin()))
            << where;
        session.output = {};
        EXPECT_TRUE(convert(session, dir.file("out.wav"), FormatKind::WavPcm)) << where;
      }
    }
  }
  EXPECT_GE(cuts_read, 40u); // of 50: nearly every cut keeps its format and stream (45 now)
}

TEST(ReadStream, RawGuessFindsAdpcmAfterAHeaderAndItsInterleave) {
  // Stereo ADPCM with interleave 0x200 behind 0x30 bytes of a header; its
  // last blocks carry the end flag, 0x200 apart.
  const Pcm stereo = tone(896 * 28, 2, 44100); // 28 units of 32 blocks
  const Bytes left = encode_blocks(channel_of(stereo, 2, 0));
  const Bytes right = encode_blocks(channel_of(stereo, 2, 1));
  Bytes body;
  for (std::size_t at = 0; at < left.size(); at += 0x200) {
    body.insert(body.end(), left.begin() + at, left.begin() + at + 0x200);
    body.insert(body.end(), right.begin() + at, right.begin() + at + 0x200);
  }
  body[body.size() - 0x200 - 16 + 1] = ADPCM_FLAG_END;
  body[body.size() - 16 + 1] = ADPCM_FLAG_END;
  Bytes file(0x30, 0xEE);
  file.insert(file.end(), body.begin(), body.end());
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, write_file(dir, "a.xa2", file)));
  EXPECT_EQ(session.input.format, FormatKind::RawAdpcm);
  EXPECT_EQ(session.input.data_offset, 0x30u);
  EXPECT_EQ(session.input.header_skip, 0x30u);
  EXPECT_EQ(session.input.data_length, body.size());
  EXPECT_EQ(session.input.sample_rate, 44100u);
  EXPECT_EQ(session.input.channels, 2);
  EXPECT_EQ(session.input.interleave, 0x200u);
  EXPECT_TRUE(pcm_of(read_stream(session).bytes) == decode_stereo_body(body, 0x200));
}

TEST(ReadStream, RawPcmStartingWithSilenceStaysPcm) {
  Pcm pcm(8192 + 2000, 0); // 16 KiB of silence, then sound
  const Pcm sound = tone(1000, 2, 48000);
  std::copy(sound.begin(), sound.end(), pcm.begin() + 8192);
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, write_file(dir, "a.pcm", bytes_of(pcm))));
  EXPECT_EQ(session.input.format, FormatKind::RawPcm);
  EXPECT_EQ(session.input.sample_rate, 48000u);
  EXPECT_TRUE(pcm_of(read_stream(session).bytes) == pcm);
}

TEST(ReadStream, ReadErrorIsReportedNotTakenForTheEnd) {
  ScratchDir dir;
  AudioSession session;
  ASSERT_TRUE(detect(session, media_path("wavory/len_56_2.wav")));
  session.input.path = dir.path(); // a folder opens but does not read
  ASSERT_TRUE(input_open(session));
  Bytes buffer(4096);
  EXPECT_EQ(input_read(session, buffer.data(), buffer.size()), 0u);
  EXPECT_TRUE(input_failed(session));
  EXPECT_FALSE(input_at_end(session));
  EXPECT_EQ(input_read(session, buffer.data(), buffer.size()), 0u);
  input_close(session);
  ASSERT_EQ(recorded_boxes().size(), 1u);
  EXPECT_EQ(recorded_boxes()[0].text, "Unable to read input file.");
  EXPECT_EQ(recorded_boxes()[0].error_number, EISDIR);
  clear_player_hooks();
  session.input.path = dir.file("gone.wav");
  EXPECT_FALSE(input_open(session));
  EXPECT_EQ(recorded_box_texts(), std::vector<std::string>{"Unable to open input file."});
}

// Files that hold no sound are refused when they are opened; an empty
// stream can still come from a RAW offset at the end of the file.
TEST(ReadStream, EmptyStreamEndsAtTheFirstRead) {
  ScratchDir dir;
  for (const auto& [name, bytes] :
       std::vector<std::pair<std::string, Bytes>>{{"a.wav", wav_file({}, 8000, 2)},
                                                  {"a.wuk", wuk_file(16, 8000, 2, 0x10, {})},
                                                  {"b.wuk", wuk_file(1, 8000, 2, 0x200, {})}}) {
    AudioSession session;
    EXPECT_FALSE(detect(session, write_file(dir, name, bytes))) << name;
    EXPECT_EQ(recorded_box_texts(), std::vector<std::string>{"The input file holds no sound."})
        << name;
  }
  AudioSession session;
  ASSERT_TRUE(detect(session, write_file(dir, "a.raw", Bytes(64, 1))));
  session.input.header_skip = 64;
  ASSERT_TRUE(apply_header_skip(session));
  const StreamRead r = read_stream(session);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.calls, 1u);
  EXPECT_TRUE(r.bytes.empty());
}

// Wide samples are decoded a few thousand at a time and handed out in
// whatever pieces are asked for, odd ones too; the stream ends after the
// last whole sample.
TEST(ReadStream, DecodedSamplesComeInAnyPieces) {
  ScratchDir dir;
  // A 24-bit stereo WAV of 5001 frames and a byte more: values i * 256 + 128
  // are halves between two 16-bit steps and round up.
  Bytes wav = wav_file(Pcm(2), 8000, 2);
  Bytes data;
  for (int i = 0; i < 10002; ++i) {
    const int value = ((i % 2 == 0 ? i : -i) * 256 + 128) & 0xFFFFFF;
    data.insert(data.end(),
                {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16)});
  }
  data.push_back(0x7F);
  wav.resize(44);
  set_le16(wav, 32, 6);  // block align
  set_le16(wav, 34, 24); // bits
  set_le32(wav, 40, static_cast<std::uint32_t>(data.size()));
  wav.insert(wav.end(), data.begin(), data.end());
  Pcm expected;
  for (int i = 0; i < 10002; ++i)
    expected.push_back(static_cast<std::int16_t>(i % 2 == 0 ? i + 1 : -i + 1));
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
    AudioSession session;
    ASSERT_TRUE(detect(session, write_file(dir, "wide.wav", wav)));
    const StreamRead r = read_stream(session, piece);
    EXPECT_TRUE(r.ended) << piece;
    EXPECT_EQ(pcm_of(r.bytes), expected) << piece;
  }
}

} // namespace
