// Helpers of the audio tests: hand-built WAV and AIFF files, reading ADS
// files back into per-channel samples, and sox as the reference converter.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/ads_file.h"
#include "engine/byte_order.h"
#include "player/codec/adpcm.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/signal.h"

using Channels = std::vector<std::vector<std::int16_t>>;

// Little- and big-endian byte builders.
inline void put_le(Bytes& b, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_be(Bytes& b, std::uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_text(Bytes& b, const char* text) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(text[i]));
}
inline void put_bytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A chunk with its header; big-endian sizes for AIFF. Odd bodies get a pad byte.
inline Bytes chunk(const char* id, const Bytes& body, bool big_endian = false) {
  Bytes b;
  put_text(b, id);
  big_endian ? put_be(b, static_cast<std::uint32_t>(body.size()), 4)
             : put_le(b, static_cast<std::uint32_t>(body.size()), 4);
  put_bytes(b, body);
  if (body.size() % 2 != 0)
    b.push_back(0);
  return b;
}

inline Bytes wav_format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t bits) {
  Bytes b;
  const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
  put_le(b, tag, 2);
  put_le(b, channels, 2);
  put_le(b, rate, 4);
  put_le(b, rate * align, 4);
  put_le(b, align, 2);
  put_le(b, bits, 2);
  return b;
}

// A form ("RIFF" or "FORM"), its size, its type and the chunks as given.
inline Bytes form_file(const char* form, const char* type, const std::vector<Bytes>& chunks,
                       bool big_endian) {
  Bytes body;
  put_text(body, type);
  for (const Bytes& c : chunks)
    put_bytes(body, c);
  return chunk(form, body, big_endian);
}

inline Bytes wav_file(const std::vector<Bytes>& chunks) {
  return form_file("RIFF", "WAVE", chunks, false);
}

// An 80-bit extended value of a positive integral rate.
inline Bytes extended_rate(std::uint32_t rate) {
  Bytes b;
  int exponent = 16383 + 31;
  std::uint32_t hi = rate;
  while ((hi & 0x80000000u) == 0) {
    hi <<= 1;
    --exponent;
  }
  put_be(b, static_cast<std::uint32_t>(exponent), 2);
  put_be(b, hi, 4);
  put_be(b, 0, 4);
  return b;
}

inline Bytes aiff_comm(std::uint16_t channels, std::uint16_t bits, const Bytes& rate) {
  Bytes b;
  put_be(b, channels, 2);
  put_be(b, 0, 4);
  put_be(b, bits, 2);
  put_bytes(b, rate);
  return chunk("COMM", b, true);
}

inline Bytes aiff_ssnd(std::uint32_t offset, const Bytes& samples) {
  Bytes b;
  put_be(b, offset, 4);
  put_be(b, 0, 4);
  b.insert(b.end(), offset, 0xEE);
  put_bytes(b, samples);
  return chunk("SSND", b, true);
}

inline Bytes aiff_file(const std::vector<Bytes>& chunks) {
  return form_file("FORM", "AIFF", chunks, true);
}

// Little-endian 16-bit PCM of samples.
inline Bytes pcm_bytes(const std::vector<std::int16_t>& samples) {
  Bytes b;
  for (std::int16_t s : samples)
    put_le(b, static_cast<std::uint16_t>(s), 2);
  return b;
}

struct AdsContents {
  AdsHeader header{};
  Bytes body;
};

// Reads an ADS file straight from its bytes.
inline AdsContents read_ads(const std::string& path) {
  Bytes bytes = read_bytes(path);
  AdsContents ads;
  if (bytes.size() < kAdsHeaderSize) {
    ADD_FAILURE() << path << " is shorter than an ADS header";
    return ads;
  }
  auto u32 = [&](std::size_t at) { return load_le32(bytes.data() + at); };
  EXPECT_EQ(std::memcmp(bytes.data(), "KWhd", 4), 0);
  EXPECT_EQ(u32(4), 24u);
  EXPECT_EQ(std::memcmp(bytes.data() + 32, "KWbd", 4), 0);
  ads.header = AdsHeader{u32(8), u32(12), u32(16), u32(20), u32(24), u32(28), u32(36)};
  ads.body.assign(bytes.begin() + kAdsHeaderSize, bytes.end());
  EXPECT_EQ(ads.body.size(), ads.header.body_size);
  return ads;
}

// Each channel's bytes of an interleaved body, in order.
inline std::vector<Bytes> channel_bytes(const AdsContents& ads) {
  const std::size_t channels = ads.header.channels;
  const std::size_t interleave = ads.header.interleave_size;
  std::vector<Bytes> out(channels);
  EXPECT_EQ(ads.body.size() % (channels * interleave), 0u);
  for (std::size_t at = 0; at + channels * interleave <= ads.body.size();
       at += channels * interleave)
    for (std::size_t c = 0; c < channels; ++c)
      out[c].insert(out[c].end(),
                    ads.body.begin() + static_cast<std::ptrdiff_t>(at + c * interleave),
                    ads.body.begin() + static_cast<std::ptrdiff_t>(at + (c + 1) * interleave));
  return out;
}

// The samples of a PCM body per channel (including the zero fill of the last unit).
inline Channels pcm_channels(const AdsContents& ads) {
  Channels out;
  for (const Bytes& bytes : channel_bytes(ads)) {
    std::vector<std::int16_t>& samples = out.emplace_back(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(load_le16(bytes.data() + 2 * i));
  }
  return out;
}

// Decodes an ADPCM body per channel: the leading zero block is dropped, and
// decoding stops at the terminator block, which must be there.
inline Channels adpcm_channels(const AdsContents& ads) {
  Channels out;
  for (const Bytes& bytes : channel_bytes(ads)) {
    EXPECT_GE(bytes.size(), 2 * kAdpcmBlockBytes);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), Bytes(16, 0)) << "leading zero block";
    AdpcmDecoderState state{};
    std::vector<std::int16_t>& samples = out.emplace_back();
    bool terminated = false;
    for (std::size_t at = kAdpcmBlockBytes; at + kAdpcmBlockBytes <= bytes.size() && !terminated;
         at += kAdpcmBlockBytes) {
      std::int16_t block[kAdpcmBlockSamples];
      terminated = adpcm_decode_block(&bytes[at], &state, block, 1) == 0;
      if (!terminated)
        samples.insert(samples.end(), block, block + kAdpcmBlockSamples);
    }
    EXPECT_TRUE(terminated) << "no terminator block";
  }
  return out;
}

// The input converted by sox to signed 16-bit little endian, per channel.
inline Channels sox_channels(const std::string& input, std::size_t channels,
                             const std::vector<std::string>& input_type = {}) {
  ScratchDir dir;
  std::vector<std::string> argv = {"sox"};
  argv.insert(argv.end(), input_type.begin(), input_type.end());
  argv.insert(argv.end(),
              {input, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", dir.file("out.raw")});
  ProcessResult r = run_process(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  Bytes raw = read_bytes(dir.file("out.raw"));
  Channels out(channels);
  for (std::size_t i = 0; 2 * i + 1 < raw.size(); ++i)
    out[i % channels].push_back(static_cast<std::int16_t>(load_le16(raw.data() + 2 * i)));
  return out;
}
