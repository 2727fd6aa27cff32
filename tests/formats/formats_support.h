// Helpers of the formats tests: sessions, whole-stream reads, conversions
// set up as the main window does, small WAV and ADS files built by hand,
// signals, and the peers (sox, ffprobe, kelmux) that judge our files.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "player/codec/adpcm.h"
#include "player/formats/conversion.h"
#include "player/formats/detect.h"
#include "player/formats/input_reader.h"
#include "tests/support/files.h"
#include "tests/support/player_test_hooks.h"
#include "tests/support/process.h"

using Pcm = std::vector<std::int16_t>;

inline std::string title_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Detects path into the session, with the recorder cleared first.
inline bool detect(AudioSession& session, const std::string& path) {
  clear_player_hooks();
  return detect_input_file(session, path, title_of(path));
}

inline Pcm pcm_of(const Bytes& bytes) {
  Pcm pcm(bytes.size() / 2);
  if (!pcm.empty())
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  return pcm;
}

inline Bytes bytes_of(const Pcm& pcm) {
  Bytes bytes(pcm.size() * 2);
  if (!bytes.empty())
    std::memcpy(bytes.data(), pcm.data(), bytes.size());
  return bytes;
}

struct StreamRead {
  Bytes bytes;
  std::size_t calls = 0; // input_read calls until the end
  bool ended = false;    // input_at_end came
  bool failed = false;   // input_failed came
};

// Reads the session's input from its start in pieces of piece bytes, as
// playback and conversion do, until it ends; gives up (ended false) after
// more calls than the data could ever need.
inline StreamRead read_stream(AudioSession& session, std::size_t piece = 4096) {
  StreamRead r;
  if (!input_open(session))
    return r;
  // ADPCM decodes to 3.5 times its size; every call delivers a full piece
  // until the end.
  const std::uint64_t bound = (4 * session.input.data_length + 4 * piece) / piece + 4;
  Bytes buffer(piece);
  while (!input_at_end(session) && !input_failed(session) && r.calls < bound) {
    const std::size_t n = input_read(session, buffer.data(), piece);
    r.bytes.insert(r.bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    ++r.calls;
  }
  r.ended = input_at_end(session);
  r.failed = input_failed(session);
  input_close(session);
  return r;
}

// Sets the output as the main window derives it from the input (format
// changes of ZMS and archives, LOM mono, ADPCM interleave at least 16), then
// the format, rate, channels and interleave given (0: keep).
inline void set_output(AudioSession& session, const std::string& path, FormatKind format,
                       std::uint32_t rate = 0, std::uint16_t channels = 0,
                       std::uint32_t interleave = 0) {
  FileParams out = session.input;
  out.path = path;
  out.title = title_of(path);
  out.format = format;
  if (format == FormatKind::LomAdpcm)
    out.channels = 1;
  if ((format == FormatKind::WukAdpcm || format == FormatKind::RawAdpcm) && out.interleave < 16)
    out.interleave = 16;
  if (rate != 0)
    out.sample_rate = rate;
  if (channels != 0)
    out.channels = channels;
  if (interleave != 0)
    out.interleave = interleave;
  session.output = out;
}

inline bool convert(AudioSession& session, const std::string& path, FormatKind format,
                    std::uint32_t rate = 0, std::uint16_t channels = 0,
                    std::uint32_t interleave = 0) {
  set_output(session, path, format, rate, channels, interleave);
  clear_player_hooks();
  return convert_file(session);
}

// Little- and big-endian fields of hand-built files.
// The parts one after the other.
inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline void set_le16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void set_le32(Bytes& b, std::size_t at, std::uint32_t v) {
  set_le16(b, at, v);
  set_le16(b, at + 2, v >> 16);
}
inline void set_be32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline std::uint32_t le32_at(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint32_t be32_at(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
inline void set_tag(Bytes& b, std::size_t at, const char* tag) { std::memcpy(&b[at], tag, 4); }

// A canonical WAV file: 44-byte header and 16-bit PCM.
inline Bytes wav_file(const Pcm& samples, std::uint32_t rate, std::uint16_t channels) {
  Bytes b(44);
  set_tag(b, 0, "RIFF");
  set_le32(b, 4, static_cast<std::uint32_t>(36 + 2 * samples.size()));
  set_tag(b, 8, "WAVE");
  set_tag(b, 12, "fmt ");
  set_le32(b, 16, 16);
  set_le16(b, 20, 1);
  set_le16(b, 22, channels);
  set_le32(b, 24, rate);
  set_le32(b, 28, rate * 2 * channels);
  set_le16(b, 32, 2 * channels);
  set_le16(b, 34, 16);
  set_tag(b, 36, "data");
  set_le32(b, 40, static_cast<std::uint32_t>(2 * samples.size()));
  const Bytes pcm = bytes_of(samples);
  b.insert(b.end(), pcm.begin(), pcm.end());
  return b;
}

// An ADS (WUK) file: the 40-byte header and the body as given.
inline Bytes wuk_file(std::uint32_t type, std::uint32_t rate, std::uint32_t channels,
                      std::uint32_t interleave, const Bytes& body) {
  Bytes b(40 + body.size());
  std::copy(body.begin(), body.end(), b.begin() + 40);
  set_tag(b, 0, "KWhd");
  set_le32(b, 4, 24);
  set_le32(b, 8, type);
  set_le32(b, 12, rate);
  set_le32(b, 16, channels);
  set_le32(b, 20, interleave);
  set_le32(b, 24, 0xFFFFFFFF);
  set_le32(b, 28, 0xFFFFFFFF);
  set_tag(b, 32, "KWbd");
  set_le32(b, 36, static_cast<std::uint32_t>(body.size()));
  return b;
}

// A tone of frames frames, different in each channel.
inline Pcm tone(std::size_t frames, int channels, double rate, double frequency = 440) {
  Pcm pcm(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[i * channels + c] = static_cast<std::int16_t>(
          12000 * std::sin(2 * M_PI * frequency * (c + 1) * static_cast<double>(i) / rate));
  return pcm;
}

// One channel of interleaved PCM.
inline Pcm channel_of(const Pcm& pcm, int channels, int channel) {
  Pcm one;
  for (std::size_t i = static_cast<std::size_t>(channel); i < pcm.size();
       i += static_cast<std::size_t>(channels))
    one.push_back(pcm[i]);
  return one;
}

// Encodes one channel into blocks with the codec, flags as given, no
// terminator: the data of hand-built ADPCM files.
inline Bytes encode_blocks(const Pcm& samples, std::uint8_t flag = 0) {
  Bytes blocks;
  AdpcmEncoderState state{};
  for (std::size_t at = 0; at < samples.size(); at += kAdpcmBlockSamples) {
    std::int16_t group[kAdpcmBlockSamples] = {};
    for (std::size_t k = 0; k < kAdpcmBlockSamples && at + k < samples.size(); ++k)
      group[k] = samples[at + k];
    std::uint8_t block[kAdpcmBlockBytes];
    adpcm_encode_block(group, 1, &state, flag, block);
    blocks.insert(blocks.end(), block, block + kAdpcmBlockBytes);
  }
  return blocks;
}

// Decodes one channel's block stream up to its terminator with the codec's
// block decoder: what the reader must deliver for that channel.
inline Pcm decode_blocks(const Bytes& blocks) {
  Pcm pcm;
  AdpcmDecoderState state{};
  for (std::size_t at = 0; at + kAdpcmBlockBytes <= blocks.size(); at += kAdpcmBlockBytes) {
    std::int16_t out[kAdpcmBlockSamples];
    if (adpcm_decode_block(&blocks[at], &state, out, 1) == 0)
      break;
    pcm.insert(pcm.end(), out, out + kAdpcmBlockSamples);
  }
  return pcm;
}

// Splits an interleaved body (units of interleave bytes per channel) into
// the channels' own byte streams.
inline std::vector<Bytes> split_units(const Bytes& body, int channels, std::size_t interleave) {
  std::vector<Bytes> out(static_cast<std::size_t>(channels));
  for (std::size_t at = 0; at < body.size(); at += interleave)
    out[(at / interleave) % out.size()].insert(
        out[(at / interleave) % out.size()].end(), body.begin() + static_cast<std::ptrdiff_t>(at),
        body.begin() + static_cast<std::ptrdiff_t>(std::min(body.size(), at + interleave)));
  return out;
}

// Interleaves equal-length channels into frames.
inline Pcm interleave_channels(const std::vector<Pcm>& channels) {
  Pcm out;
  for (std::size_t i = 0; i < channels.front().size(); ++i)
    for (const Pcm& c : channels)
      out.push_back(c[i]);
  return out;
}

inline double snr_db(const Pcm& reference, const Pcm& got) {
  double signal = 0, error = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    signal += static_cast<double>(reference[i]) * reference[i];
    const double d = static_cast<double>(reference[i]) - (i < got.size() ? got[i] : 0);
    error += d * d;
  }
  return 10 * std::log10(signal / std::max(error, 1.0));
}

// The 16-bit PCM of a sound file as sox decodes it.
inline Pcm sox_pcm(const std::string& path) {
  ScratchDir dir;
  const std::string raw = dir.file("pcm.raw");
  const ProcessResult r =
      run_process({"sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? pcm_of(read_bytes(raw)) : Pcm{};
}

// What a peer says about a WAV file: rate, channels and frames.
struct PeerView {
  long rate = 0;
  long channels = 0;
  long frames = 0;
  bool operator==(const PeerView&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PeerView& v) {
  return os << v.rate << " Hz, " << v.channels << " channels, " << v.frames << " frames";
}

inline long number_of(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

inline PeerView soxi_view(const std::string& path) {
  return {number_of(run_process({"soxi", "-r", path}).out),
          number_of(run_process({"soxi", "-c", path}).out),
          number_of(run_process({"soxi", "-s", path}).out)};
}

inline PeerView ffprobe_view(const std::string& path) {
  const ProcessResult r =
      run_process({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                   "stream=sample_rate,channels,duration_ts", "-of", "default=nw=1", path});
  PeerView v;
  std::size_t at = 0;
  while (at < r.out.size()) {
    const std::size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    const std::size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const long value = number_of(line.substr(eq + 1));
    (key == "sample_rate" ? v.rate : key == "channels" ? v.channels : v.frames) = value;
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  return v;
}

// Stereo ADPCM laid out in chunks: interleave bytes of left blocks, then
// interleave bytes of right blocks, the last chunk filled with zero bytes.
inline Bytes stereo_adpcm_body(const Pcm& stereo, std::size_t interleave, std::uint8_t flag) {
  const Bytes left = encode_blocks(channel_of(stereo, 2, 0), flag);
  const Bytes right = encode_blocks(channel_of(stereo, 2, 1), flag);
  Bytes body;
  for (std::size_t at = 0; at < left.size(); at += interleave)
    for (const Bytes* half : {&left, &right}) {
      Bytes unit(interleave, 0);
      std::memcpy(unit.data(), half->data() + at, std::min(interleave, half->size() - at));
      body.insert(body.end(), unit.begin(), unit.end());
    }
  return body;
}

// What the reader delivers for such a body: each channel's blocks decoded,
// as frames.
inline Pcm decode_stereo_body(const Bytes& body, std::size_t interleave) {
  const std::vector<Bytes> halves = split_units(body, 2, interleave);
  return interleave_channels({decode_blocks(halves[0]), decode_blocks(halves[1])});
}

// A VAS archive entry: a 2048-byte header (size field, rate) and the data.
inline Bytes vas_entry(std::uint32_t rate, const Bytes& data) {
  Bytes entry(2048 + data.size(), 0);
  std::copy(data.begin(), data.end(), entry.begin() + 2048);
  set_le32(entry, 0, static_cast<std::uint32_t>(data.size()));
  set_le32(entry, 4, rate);
  return entry;
}

// An STZ archive entry: a 2048-byte header (rate at 4) and the data, whose
// 2048-byte sectors must each have a word at 0x30 that is not zero.
inline Bytes stz_entry(std::uint32_t rate, const Bytes& data) {
  Bytes entry(2048 + data.size(), 0);
  std::copy(data.begin(), data.end(), entry.begin() + 2048);
  set_le32(entry, 4, rate);
  return entry;
}
