// PCM input: the WAV and AIFF header readers on hand-built and sox-made
// files, the sample window, the 80-bit rate and the sample conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/audio/pcm_input.h"
#include "engine/failure_note.h"
#include "tests/audio/audio_files.h"
#include "tests/support/files.h"

namespace {

struct HeaderResult {
  EngineResult result = 0;
  PcmFormatRecord record{};
  std::uint32_t data_size = 0;
  std::uint32_t data_start = 0;
  int big_endian_samples = 0;
  int float_samples = 0;
  Bytes first; // up to 4 bytes read from the window
};

enum class Reader { wave, aiff };

HeaderResult read_header(const Bytes& file, Reader reader) {
  ScratchDir dir;
  write_bytes(dir.file("in"), file);
  HeaderResult out;
  AudioSource* source = nullptr;
  EXPECT_EQ(audio_source_open(dir.file("in").c_str(), &source), 0);
  out.result = reader == Reader::wave ? wave_read_header(source, &out.record)
                                      : aiff_read_header(source, &out.record);
  out.data_size = audio_source_data_size(source);
  out.data_start = source->data_start;
  out.big_endian_samples = source->big_endian_samples;
  out.float_samples = source->float_samples;
  if (out.result == 0) {
    out.first.resize(4);
    std::size_t got = 0;
    audio_source_read(source, out.first.data(), 4, &got);
    out.first.resize(got);
  }
  audio_source_close(source);
  return out;
}

const Bytes kSamples = {1, 2, 3, 4, 5, 6, 7, 8};

// One header case: the reader, the file, and what must come back. Accepted
// files hold 2 channels of 16-bit samples: 4 bytes a frame.
struct HeaderCase {
  const char* name;
  Reader reader;
  Bytes file;
  EngineResult result;
  std::uint32_t rate; // the record is filled as the file says even when it is refused
  std::uint32_t data_size;
  std::uint32_t data_start;
  std::uint32_t byte_rate = 0; // of an accepted file: 4 bytes times the rate
  std::uint16_t tag = 1;       // of an accepted file: 1 integer, 3 float samples
  int big_endian_samples = 0;  // of an accepted file
};

class SoundHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(SoundHeader, ReadsOrRefuses) {
  const HeaderCase& c = GetParam();
  HeaderResult h = read_header(c.file, c.reader);
  EXPECT_EQ(h.result, c.result);
  EXPECT_EQ(h.record.sample_rate, c.rate);
  if (c.result == 0) {
    EXPECT_EQ(h.data_size, c.data_size);
    EXPECT_EQ(h.data_start, c.data_start);
    EXPECT_EQ(h.first, Bytes(kSamples.begin(), kSamples.begin() + 4));
    EXPECT_EQ(h.record.format_tag, c.tag);
    EXPECT_EQ(h.big_endian_samples, c.big_endian_samples);
    EXPECT_EQ(h.float_samples, c.tag == 3);
    EXPECT_EQ(h.record.channels, 2);
    EXPECT_EQ(h.record.byte_rate, c.byte_rate);
    EXPECT_EQ(h.record.block_align, 4);
    EXPECT_EQ(h.record.bits_per_sample, 16);
  }
}

// A format chunk with a 2-byte extension size of 0.
Bytes fmt18(std::uint16_t tag = 1) {
  Bytes b = wav_format(tag, 2, 44100, 16);
  b.insert(b.end(), {0, 0});
  return b;
}

// The standard sub-format GUID after its leading tag, and another one.
const Bytes kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const Bytes kOtherGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x72};

// A 40-byte WAVE_FORMAT_EXTENSIBLE format chunk of the sub-format tag.
Bytes extensible(std::uint16_t sub_format, const Bytes& guid_tail) {
  Bytes b = wav_format(0xFFFE, 2, 44100, 16);
  put_le(b, 22, 2); // extension size
  put_le(b, 16, 2); // valid bits
  put_le(b, 3, 4);  // channel mask
  put_le(b, sub_format, 2);
  put_bytes(b, guid_tail);
  return b;
}

Bytes with_size_at(Bytes file, std::size_t at, std::uint32_t size) {
  for (int i = 0; i < 4; ++i)
    file[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return file;
}

Bytes riff_with_type(const char* type) {
  Bytes b = wav_file({chunk("fmt ", wav_format(1, 2, 44100, 16)), chunk("data", kSamples)});
  std::memcpy(b.data() + 8, type, 4);
  return b;
}

constexpr Reader W = Reader::wave;
constexpr Reader A = Reader::aiff;

INSTANTIATE_TEST_SUITE_P(
    Wave, SoundHeader,
    testing::Values(
        HeaderCase{"Plain", W,
                   wav_file({chunk("fmt ", wav_format(1, 2, 44100, 16)), chunk("data", kSamples)}),
                   0, 44100, 8, 44, 176400},
        // A chunk of odd size 7 is followed by a pad byte: 8 bytes are skipped.
        HeaderCase{"OddChunkBeforeData", W,
                   wav_file({chunk("fmt ", wav_format(1, 2, 44100, 16)),
                             chunk("junk", {9, 9, 9, 9, 9, 9, 9}), chunk("data", kSamples)}),
                   0, 44100, 8, 60, 176400},
        // Only a chunk named "fmt " is the format chunk.
        HeaderCase{"UnnamedFormatChunk", W,
                   wav_file({chunk("abcd", wav_format(1, 2, 44100, 16)), chunk("data", kSamples)}),
                   ERR_INVALID_AUDIO_FORMAT, 0, 0, 0},
        HeaderCase{"NotRiff", W, riff_with_type("AVI "), ERR_INVALID_WAVE_FILE, 0, 0, 0},
        HeaderCase{"TooShortForRiff", W, Bytes{'R', 'I', 'F', 'F'}, ERR_INVALID_WAVE_FILE, 0, 0, 0},
        HeaderCase{"FormatOf18Bytes", W,
                   wav_file({chunk("fmt ", fmt18()), chunk("data", kSamples)}), 0, 44100, 8, 46,
                   176400},
        HeaderCase{"Extensible", W,
                   wav_file({chunk("fmt ", extensible(1, kGuidTail)), chunk("data", kSamples)}), 0,
                   44100, 8, 68, 176400},
        HeaderCase{"ExtensibleFloat", W,
                   wav_file({chunk("fmt ", extensible(3, kGuidTail)), chunk("data", kSamples)}), 0,
                   44100, 8, 68, 176400, 3},
        HeaderCase{
            "ExtensibleOtherGuid", W,
            wav_file({chunk("fmt ", extensible(1, kOtherGuidTail)), chunk("data", kSamples)}),
            ERR_INVALID_AUDIO_FORMAT, 44100, 0, 0},
        HeaderCase{"ExtensibleCutShort", W,
                   wav_file({chunk("fmt ", fmt18(0xFFFE)), chunk("data", kSamples)}),
                   ERR_INVALID_AUDIO_FORMAT, 44100, 0, 0},
        HeaderCase{"Float", W,
                   wav_file({chunk("fmt ", fmt18(3)), chunk("fact", {1, 0, 0, 0}),
                             chunk("data", kSamples)}),
                   0, 44100, 8, 58, 176400, 3},
        HeaderCase{"NotPcm", W,
                   wav_file({chunk("fmt ", wav_format(2, 2, 44100, 4)), chunk("data", kSamples)}),
                   ERR_INVALID_AUDIO_FORMAT, 44100, 0, 0},
        HeaderCase{"ListChunkFirst", W,
                   wav_file({chunk("LIST", Bytes(26, 'x')),
                             chunk("fmt ", wav_format(1, 2, 44100, 16)), chunk("data", kSamples)}),
                   0, 44100, 8, 78, 176400},
        HeaderCase{"DataBeforeFormat", W,
                   wav_file({chunk("data", kSamples), chunk("fmt ", wav_format(1, 2, 44100, 16))}),
                   0, 44100, 8, 20, 176400},
        // Written to a pipe: the sizes stay 0xFFFFFFFF; the data runs to the end.
        HeaderCase{"DataSizeOfAPipe", W,
                   with_size_at(wav_file({chunk("fmt ", wav_format(1, 2, 44100, 16)),
                                          chunk("data", kSamples)}),
                                40, 0xFFFFFFFF),
                   0, 44100, 8, 44, 176400},
        HeaderCase{"FormatCutShort", W, wav_file({Bytes{'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0}}),
                   ERR_INVALID_AUDIO_FORMAT, 0, 0, 0},
        HeaderCase{
            "NoDataChunk", W,
            wav_file({chunk("fmt ", wav_format(1, 2, 44100, 16)), chunk("fact", {1, 2, 3, 4})}),
            ERR_INVALID_AUDIO_FILE, 44100, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 22050.5 as an extended value.
Bytes rate_22050_5() {
  Bytes b;
  put_be(b, 16383 + 14, 2);
  put_be(b, static_cast<std::uint32_t>(44101) << 16, 4);
  put_be(b, 0, 4);
  return b;
}

Bytes form_with_type(const char* type) {
  Bytes b = aiff_file({aiff_comm(2, 16, extended_rate(44100)), aiff_ssnd(0, kSamples)});
  std::memcpy(b.data() + 8, type, 4);
  return b;
}

// An AIFF-C file whose COMM names the compression type (and its 4-byte name).
Bytes aifc_file(const char* type) {
  Bytes comm;
  put_be(comm, 2, 2);
  put_be(comm, 0, 4);
  put_be(comm, 16, 2);
  put_bytes(comm, extended_rate(44100));
  put_text(comm, type);
  comm.insert(comm.end(), {4, 'n', 'a', 'm', 'e', 0});
  return form_file("FORM", "AIFC",
                   {chunk("FVER", {0xA2, 0x80, 0x51, 0x40}, true), chunk("COMM", comm, true),
                    aiff_ssnd(0, kSamples)},
                   true);
}

Bytes comm_of_size(std::uint32_t size) {
  Bytes b = aiff_comm(2, 16, extended_rate(48000));
  b[7] = static_cast<std::uint8_t>(size);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Aiff, SoundHeader,
    testing::Values(
        HeaderCase{"Plain", A,
                   aiff_file({aiff_comm(2, 16, extended_rate(44100)), aiff_ssnd(0, kSamples)}), 0,
                   44100, 8, 54, 176400, 1, 1},
        // The SSND offset moves the first sample and shrinks the data.
        HeaderCase{"SsndOffsetFour", A,
                   aiff_file({aiff_comm(2, 16, extended_rate(44100)), aiff_ssnd(4, kSamples)}), 0,
                   44100, 8, 58, 176400, 1, 1},
        HeaderCase{"OddChunkBeforeSsnd", A,
                   aiff_file({aiff_comm(2, 16, extended_rate(8000)),
                              chunk("NAME", {'a', 'b', 'c'}, true), aiff_ssnd(0, kSamples)}),
                   0, 8000, 8, 66, 32000, 1, 1},
        HeaderCase{"FractionalRateTruncated", A,
                   aiff_file({aiff_comm(2, 16, rate_22050_5()), aiff_ssnd(0, kSamples)}), 0, 22050,
                   8, 54, 88200, 1, 1},
        HeaderCase{"NotAiff", A, form_with_type("AIFX"), ERR_INVALID_AIFF_FILE, 0, 0, 0},
        // sox writes a comment chunk ahead of "COMM".
        HeaderCase{"CommentFirst", A,
                   aiff_file({chunk("COMT", {0, 0}, true), aiff_comm(2, 16, extended_rate(44100)),
                              aiff_ssnd(0, kSamples)}),
                   0, 44100, 8, 64, 176400, 1, 1},
        HeaderCase{"SsndBeforeComm", A,
                   aiff_file({aiff_ssnd(0, kSamples), aiff_comm(2, 16, extended_rate(44100))}), 0,
                   44100, 8, 28, 176400, 1, 1},
        HeaderCase{"AifcNone", A, aifc_file("NONE"), 0, 44100, 8, 76, 176400, 1, 1},
        HeaderCase{"AifcTwos", A, aifc_file("twos"), 0, 44100, 8, 76, 176400, 1, 1},
        HeaderCase{"AifcSowt", A, aifc_file("sowt"), 0, 44100, 8, 76, 176400, 1, 0},
        HeaderCase{"AifcFloat", A, aifc_file("fl32"), 0, 44100, 8, 76, 176400, 3, 1},
        HeaderCase{"AifcDouble", A, aifc_file("FL64"), 0, 44100, 8, 76, 176400, 3, 1},
        HeaderCase{"AifcCompressed", A, aifc_file("ulaw"), ERR_INVALID_AUDIO_FORMAT, 0, 0, 0},
        // The record is filled before the COMM size is checked.
        HeaderCase{"CommOf16Bytes", A, aiff_file({comm_of_size(16), aiff_ssnd(0, kSamples)}),
                   ERR_INVALID_AUDIO_FORMAT, 48000, 0, 0},
        HeaderCase{"NoSsnd", A, aiff_file({aiff_comm(2, 16, extended_rate(44100))}),
                   ERR_INVALID_AUDIO_FILE, 44100, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Channels times bits beyond 31 bits once overflowed the block-align product.
TEST(AiffHeader, WidestChannelsAndBitsWrapTheBlockAlignLikeA16BitField) {
  HeaderResult h = read_header(
      aiff_file({aiff_comm(65535, 65535, extended_rate(44100)), aiff_ssnd(0, kSamples)}),
      Reader::aiff);
  EXPECT_EQ(h.result, 0);
  // 65,535 x 65,535 = 4,294,836,225 bits; / 8 = 536,854,528 bytes, which
  // leaves 49,152 in 16 bits; x 44,100 = 2,167,603,200 bytes per second.
  EXPECT_EQ(h.record.block_align, 49152);
  EXPECT_EQ(h.record.byte_rate, 2167603200u);
}

TEST(ExtendedRate, ConvertsIntegralRatesExactlyAndEdgeValues) {
  for (std::uint32_t rate : {1u, 8000u, 11025u, 22050u, 44100u, 48000u, 96000u, 4294967295u})
    EXPECT_EQ(rate_from_double(extended_to_double(extended_rate(rate).data())), rate) << rate;
  const std::uint8_t zero[10] = {};
  EXPECT_EQ(extended_to_double(zero), 0.0);
  const std::uint8_t infinite[10] = {0xFF, 0xFF, 0x80};
  EXPECT_EQ(extended_to_double(infinite), std::numeric_limits<double>::infinity());
  Bytes negative = extended_rate(1000);
  negative[0] |= 0x80;
  EXPECT_EQ(extended_to_double(negative.data()), -1000.0);
  // Rates that are no unsigned 32-bit number give 0.
  EXPECT_EQ(rate_from_double(-1000.0), 0u);
  EXPECT_EQ(rate_from_double(4294967296.0), 0u);
  EXPECT_EQ(rate_from_double(std::numeric_limits<double>::infinity()), 0u);
  EXPECT_EQ(rate_from_double(0.75), 0u);
}

TEST(AudioSource, WindowStopsAtDeclaredDataAndRewinds) {
  // Data declared as 4 bytes, followed by another chunk.
  ScratchDir dir;
  write_bytes(dir.file("a.wav"),
              wav_file({chunk("fmt ", wav_format(1, 1, 8000, 16)), chunk("data", {1, 2, 3, 4}),
                        chunk("LIST", {5, 6, 7, 8})}));
  AudioSource* source = nullptr;
  ASSERT_EQ(audio_source_open(dir.file("a.wav").c_str(), &source), 0);
  PcmFormatRecord record{};
  ASSERT_EQ(wave_read_header(source, &record), 0);
  Bytes buffer(16, 0);
  std::size_t got = 0;
  EXPECT_EQ(audio_source_read(source, buffer.data(), 3, &got), 0);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(audio_source_read(source, buffer.data() + 3, 16, &got), 0);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(audio_source_read(source, buffer.data(), 16, &got), RESULT_END_OF_FILE);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(audio_source_rewind(source), 0);
  EXPECT_EQ(audio_source_read(source, buffer.data(), 16, &got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(audio_source_close(source), 0);
}

// A size past the end of the file (sox's guess when it writes to a pipe)
// means up to the end of the file.
TEST(AudioSource, DataDeclaredBeyondFileEndReadsWhatIsThere) {
  ScratchDir dir;
  Bytes file = wav_file({chunk("fmt ", wav_format(1, 1, 8000, 16)), chunk("data", {1, 2, 3, 4})});
  file[40] = 100; // the data chunk claims 100 bytes
  write_bytes(dir.file("a.wav"), file);
  AudioSource* source = nullptr;
  ASSERT_EQ(audio_source_open(dir.file("a.wav").c_str(), &source), 0);
  PcmFormatRecord record{};
  ASSERT_EQ(wave_read_header(source, &record), 0);
  EXPECT_EQ(audio_source_data_size(source), 4u);
  Bytes buffer(200);
  std::size_t got = 0;
  EXPECT_EQ(audio_source_read(source, buffer.data(), buffer.size(), &got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(audio_source_read(source, buffer.data(), buffer.size(), &got), RESULT_END_OF_FILE);
  audio_source_close(source);
}

TEST(AudioSource, OpenFailureLeavesNothing) {
  AudioSource* source = reinterpret_cast<AudioSource*>(1);
  EXPECT_EQ(audio_source_open("/nonexistent/x.wav", &source), ERR_FILE_NOT_EXIST);
  EXPECT_EQ(source, nullptr);
}

// Headers of files made by sox (scripts/test_media/audio.sh): the sample
// frames are the duration times the rate, as soxi counts them too, and the
// data size is frames x channels x bytes per sample.
struct SoxFileCase {
  const char* media;
  Reader reader;
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  unsigned long frames;
  std::uint32_t data_size;
};

class SoxFileHeader : public testing::TestWithParam<SoxFileCase> {};

TEST_P(SoxFileHeader, MatchesSoxi) {
  const SoxFileCase& c = GetParam();
  std::string path = media_path(c.media);
  AudioSource* source = nullptr;
  ASSERT_EQ(audio_source_open(path.c_str(), &source), 0);
  PcmFormatRecord record{};
  EngineResult r = c.reader == Reader::wave ? wave_read_header(source, &record)
                                            : aiff_read_header(source, &record);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(record.channels, c.channels);
  EXPECT_EQ(record.sample_rate, c.rate);
  EXPECT_EQ(record.bits_per_sample, c.bits);
  ProcessResult samples = run_process({"soxi", "-s", path});
  ASSERT_EQ(samples.status, 0);
  EXPECT_EQ(std::stoul(samples.out), c.frames);
  EXPECT_EQ(audio_source_data_size(source), c.data_size);
  audio_source_close(source);
}

INSTANTIATE_TEST_SUITE_P(
    Media, SoxFileHeader,
    testing::Values(
        // 0.5 s at 8,000 Hz: 4,000 frames of one byte.
        SoxFileCase{"tone_8k_mono_u8.wav", Reader::wave, 1, 8000, 8, 4000, 4000},
        // 0.5 s at 11,025 Hz: 5,512 whole frames of two bytes.
        SoxFileCase{"tone_11k_stereo_u8.wav", Reader::wave, 2, 11025, 8, 5512, 11024},
        // 0.7 s at 32,000 Hz: 22,400 frames of two bytes.
        SoxFileCase{"sweep_32k_mono.wav", Reader::wave, 1, 32000, 16, 22400, 44800},
        // 0.3 s at 16,000 Hz: 4,800 frames of four bytes.
        SoxFileCase{"odd_chunks_16k_stereo.wav", Reader::wave, 2, 16000, 16, 4800, 19200},
        // 0.5 s at 44,100 Hz: 22,050 frames of four bytes.
        SoxFileCase{"tone_44k_stereo.aiff", Reader::aiff, 2, 44100, 16, 22050, 88200},
        // 0.5 s at 22,050 Hz: 11,025 frames of one byte.
        SoxFileCase{"tone_22k_mono_s8.aiff", Reader::aiff, 1, 22050, 8, 11025, 11025}),
    [](const auto& info) { return media_test_name(info.param.media); });

struct NormalizeCase {
  int big_endian;
  int unsigned_samples;
  Bytes in;
  std::int16_t expected;
};

TEST(SampleConversion, NormalizeSwapsThenMovesUnsigned) {
  const NormalizeCase cases[] = {
      {0, 1, {0x00, 0x00}, -32768}, {0, 1, {0xFF, 0xFF}, 32767}, {1, 0, {0x12, 0x34}, 0x1234},
      {0, 0, {0x12, 0x34}, 0x3412}, {1, 1, {0x80, 0x01}, 1},     {0, 0, {0xFF, 0xFF}, -1},
  };
  for (const NormalizeCase& c : cases) {
    PcmSampleFormat format{0, c.big_endian, 0, c.unsigned_samples, 0, 0, 0};
    Bytes bytes = c.in;
    normalize_16bit_samples(format, bytes.data(), 1);
    EXPECT_EQ(static_cast<std::int16_t>(bytes[0] | bytes[1] << 8), c.expected)
        << c.big_endian << c.unsigned_samples;
  }
}

TEST(SampleConversion, WidenEightBit) {
  const struct {
    int unsigned_samples;
    std::uint8_t in;
    std::int16_t expected;
  } cases[] = {{1, 0x80, 0},     {1, 0x00, -32768}, {1, 0xFF, 32512},
               {0, 0x7F, 32512}, {0, 0x80, -32768}, {0, 0x00, 0}};
  for (const auto& c : cases) {
    PcmSampleFormat format{1, 0, 0, c.unsigned_samples, 0, 0, 0};
    std::uint8_t out[2] = {};
    widen_8bit_samples(format, &c.in, out, 1);
    EXPECT_EQ(static_cast<std::int16_t>(out[0] | out[1] << 8), c.expected) << int(c.in);
  }
}

// Wide samples as sox -D makes them 16-bit: scaled, halves rounded up, clipped.
TEST(SampleConversion, NarrowWideSamples) {
  const struct {
    const char* name;
    int wide_bytes, float_samples, big_endian, unsigned_samples;
    Bytes in;
    std::int16_t expected;
  } cases[] = {
      {"int24 half rounds up", 3, 0, 0, 0, {0x80, 0x00, 0x00}, 1},
      {"int24 below half", 3, 0, 0, 0, {0x7F, 0x00, 0x00}, 0},
      {"int24 minus half rounds up", 3, 0, 0, 0, {0x80, 0xFF, 0xFF}, 0},
      {"int24 below minus half", 3, 0, 0, 0, {0x7F, 0xFF, 0xFF}, -1},
      {"int24 top clips", 3, 0, 0, 0, {0xFF, 0xFF, 0x7F}, 32767},
      {"int24 bottom", 3, 0, 0, 0, {0x00, 0x00, 0x80}, -32768},
      {"int24 big endian", 3, 0, 1, 0, {0x12, 0x34, 0x56}, 0x1234},
      {"int24 unsigned middle", 3, 0, 0, 1, {0x00, 0x00, 0x80}, 0},
      {"int32", 4, 0, 0, 0, {0xFF, 0x7F, 0x34, 0x12}, 0x1234},
      {"int32 half", 4, 0, 0, 0, {0x00, 0x80, 0x34, 0x12}, 0x1235},
      {"int32 big endian", 4, 0, 1, 0, {0xFE, 0xDC, 0x80, 0x00}, -0x123},
      {"float half", 4, 1, 0, 0, {0x00, 0x00, 0x00, 0x3F}, 16384},
      {"float one clips", 4, 1, 0, 0, {0x00, 0x00, 0x80, 0x3F}, 32767},
      {"float two clips", 4, 1, 0, 0, {0x00, 0x00, 0x00, 0x40}, 32767},
      {"float minus one", 4, 1, 0, 0, {0x00, 0x00, 0x80, 0xBF}, -32768},
      {"float minus two clips", 4, 1, 0, 0, {0x00, 0x00, 0x00, 0xC0}, -32768},
      {"float half step rounds up", 4, 1, 0, 0, {0x00, 0x00, 0x80, 0x37}, 1},
      {"float minus half step", 4, 1, 0, 0, {0x00, 0x00, 0x80, 0xB7}, 0},
      {"float not a number", 4, 1, 0, 0, {0x00, 0x00, 0xC0, 0x7F}, 0},
      {"float big endian", 4, 1, 1, 0, {0xBF, 0x00, 0x00, 0x00}, -16384},
      {"double quarter", 8, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0xD0, 0x3F}, 8192},
      {"double big endian", 8, 1, 1, 0, {0xBF, 0xD0, 0, 0, 0, 0, 0, 0}, -8192},
  };
  for (const auto& c : cases) {
    PcmSampleFormat format{
        0, c.big_endian, 0, c.unsigned_samples, 0, c.wide_bytes, c.float_samples};
    std::uint8_t out[2] = {};
    narrow_wide_samples(format, c.in.data(), out, 1);
    EXPECT_EQ(static_cast<std::int16_t>(out[0] | out[1] << 8), c.expected) << c.name;
  }
}

// The automatic input kind: a WAV or AIFF header whatever the name, a
// file of another kind refused, else the name.
TEST(AudioInputKind, HeaderBeforeNameAndOtherKindsRefused) {
  const Bytes wav = wav_file({chunk("fmt ", wav_format(1, 1, 8000, 16)), chunk("data", kSamples)});
  const Bytes aiff = aiff_file({aiff_comm(1, 16, extended_rate(8000)), aiff_ssnd(0, kSamples)});
  const struct {
    const char* name;
    Bytes bytes;
    EngineResult result;
    AudioInputKind kind;
  } cases[] = {
      {"wave_named.raw", wav, 0, AudioInputKind::Wave},
      {"aiff_named.wav", aiff, 0, AudioInputKind::Aiff},
      {"headerless.aifc", kSamples, 0, AudioInputKind::Aiff},
      {"headerless.AIF", kSamples, 0, AudioInputKind::Aiff},
      {"headerless.wav", kSamples, 0, AudioInputKind::Wave},
      {"headerless.pcm", kSamples, 0, AudioInputKind::Raw},
      {"ads.wav", Bytes{'K', 'W', 'h', 'd', 0, 0}, ERR_INVALID_AUDIO_FILE, AudioInputKind::Wave},
      {"duv.raw", Bytes{'d', 'u', 'v', 'm', 0, 0}, ERR_INVALID_AUDIO_FILE, AudioInputKind::Raw},
      {"zms.raw", Bytes{0, 0, 1, 0xBA, 0x44}, ERR_INVALID_AUDIO_FILE, AudioInputKind::Raw},
      {"video.pcm", Bytes{0, 0, 1, 0xB3, 0x10}, ERR_INVALID_AUDIO_FILE, AudioInputKind::Raw},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    write_bytes(dir.file(c.name), c.bytes);
    AudioInputKind kind = AudioInputKind::Raw;
    EXPECT_EQ(audio_input_kind_of_file(dir.file(c.name).c_str(), &kind), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(kind, c.kind) << c.name;
    }
    forget_failure_notes();
  }
  // A file that cannot be read is left to the reader, by its name.
  AudioInputKind kind = AudioInputKind::Raw;
  EXPECT_EQ(audio_input_kind_of_file(dir.file("missing.aiff").c_str(), &kind), 0);
  EXPECT_EQ(kind, AudioInputKind::Aiff);
}

TEST(SampleConversion, SplitStereoChunk) {
  // Frames L0 R0 L1 R1 L2 R2 L3 R3 with interleave 8: four left, then four right.
  std::vector<std::int16_t> frames = {10, -10, 11, -11, 12, -12, 13, -13};
  Bytes in = pcm_bytes(frames);
  Bytes out(16, 0xAA);
  split_stereo_chunk(in.data(), out.data(), 8);
  EXPECT_EQ(out, pcm_bytes({10, 11, 12, 13, -10, -11, -12, -13}));
}

} // namespace
