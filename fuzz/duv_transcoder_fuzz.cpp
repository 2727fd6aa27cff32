// The MPEG-to-DUV transcoder on arbitrary bytes, and on a valid stream made
// from the same bytes.
//
// Arbitrary bytes (the first byte seeds the chunk sizes, the rest is the
// stream): fed whole and fed in chunks of random sizes, the transcoder gives
// the same result, header and output, whatever sequence end codes or
// trailing bytes the input holds.
//
// The valid stream (sizes, coding choices, intra matrices, one or two
// sequences, the last one now and then without its end code, slices,
// macroblocks, DC values and coefficient codes chosen by the bytes, zero
// bytes after the end): it is accepted whole and in chunks with the same
// output, that output is the DUV body the format's rules make of it (with
// the default intra matrix; under others the levels are requantised), and
// the DUV decoder reads it frame by frame up to the header's frame count.
// (An output of arbitrary bytes may carry source faults the transcoder
// copies without judging them, such as an escape of level 0, which the
// decoder rightly refuses; so the decoder judges the valid streams.)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/error_text.h"
#include "engine/temp_file.h"
#include "engine/video/duv_decoder.h"
#include "engine/video/duv_transcoder.h"
#include "engine/video/intra_quantiser.h"
#include "tests/video/mpeg_stream_builder.h"

namespace {

struct Outcome {
  EngineResult result = 0;
  DuvHeaderBytes header{};
  std::vector<std::uint8_t> output;
};

void require(bool holds) {
  if (!holds)
    std::abort();
}

EngineResult collect(void* user, const std::uint8_t* bytes, std::uint32_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(user);
  out->insert(out->end(), bytes, bytes + count);
  return 0;
}

// Feeds data in pieces whose sizes come from seed (0: all at once).
Outcome transcode(const std::uint8_t* data, std::size_t size, std::uint32_t seed) {
  Outcome o;
  DuvTranscoder* t = nullptr;
  require(duv_transcoder_create(collect, &o.output, &t) == 0);
  std::size_t at = 0;
  while (at < size && o.result >= 0) {
    std::size_t piece = size - at;
    if (seed != 0) {
      seed = seed * 1103515245u + 12345u;
      piece = std::min<std::size_t>(piece, 1 + (seed >> 16) % 97);
    }
    o.result = duv_transcoder_feed(t, data + at, static_cast<std::uint32_t>(piece));
    at += piece;
  }
  if (o.result >= 0)
    o.result = duv_transcoder_finish(t, &o.header);
  duv_transcoder_destroy(t);
  return o;
}

bool same(const Outcome& a, const Outcome& b) {
  return a.result == b.result && a.header == b.header && a.output == b.output;
}

// Choices taken from the fuzzer's bytes; 0 once they run out.
class Choices {
public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // A number below count (1..256).
  int below(int count) { return at_ < size_ ? data_[at_++] % count : 0; }
  bool one_in(int count) { return below(count) == count - 1; }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string bits_text(std::uint32_t value, int n) {
  std::string text;
  for (int i = n - 1; i >= 0; --i)
    text += ((value >> i) & 1) != 0 ? '1' : '0';
  return text;
}

// An escape with a level allowed in the stream's form.
std::string escape_text(Choices& c, bool mpeg1, int run) {
  std::string text = bits_text(kDctEscape.code, kDctEscape.length) + bits_text(run, 6);
  const int largest = mpeg1 ? 255 : 2047;
  int level = 1 + c.below(256) * 8 % largest;
  if (c.one_in(2))
    level = -level;
  if (!mpeg1)
    return text + bits_text(static_cast<std::uint32_t>(level) & 0xFFF, 12);
  if (level > 127)
    return text + bits_text(static_cast<std::uint32_t>(level), 16);
  if (level < -127)
    return text + bits_text(0x8000u | static_cast<std::uint32_t>(level + 256), 16);
  return text + bits_text(static_cast<std::uint32_t>(level) & 0xFF, 8);
}

// The coefficient codes of one block, up to and including end_of_block,
// never past the block's 63 coefficients.
std::string coefficients_text(Choices& c, const StreamParams& p) {
  const DctTable table = p.intra_vlc_format ? DctTable::one : DctTable::zero;
  const auto& codes = vlc_dct_codes(table);
  std::string text;
  int used = 0;
  for (int n = c.one_in(8) ? 64 : c.below(6); n > 0; --n) {
    if (c.one_in(6)) {
      const int run = c.below(64);
      if (used + run + 1 > 63)
        break;
      text += escape_text(c, p.mpeg1, run);
      used += run + 1;
      continue;
    }
    const DctCode& code = codes[static_cast<std::size_t>(c.below(256)) % codes.size()];
    if (used + code.run + 1 > 63)
      break;
    text += bits_text(code.code, code.length) + (c.one_in(2) ? "1" : "0");
    used += code.run + 1;
  }
  const VlcCode end = vlc_dct_end_of_block(table);
  return text + bits_text(end.code, end.length);
}

TestMacroblock macroblock(Choices& c, const StreamParams& p, int increment) {
  TestMacroblock m;
  m.increment = increment;
  m.quantiser = c.one_in(3) ? 1 + c.below(31) : -1;
  m.dct_type = c.below(2);
  m.stuffing = p.mpeg1 && c.one_in(8) ? 1 + c.below(2) : 0;
  const int blocks = p.chroma_format == 2 ? 8 : 6;
  for (int i = 0; i < blocks; ++i) {
    const int size = c.below(12);
    int difference = size == 0 ? 0 : (1 << (size - 1)) + c.below(1 << std::min(size - 1, 8));
    if (c.one_in(2))
      difference = -difference;
    m.blocks.push_back({difference, coefficients_text(c, p)});
  }
  return m;
}

// One slice per macroblock row, each starting in the row's first column;
// now and then a macroblock is left out, never a row's last one (a slice
// ends with a coded macroblock, and the frame must reach its last address).
std::vector<TestSlice> picture(Choices& c, const StreamParams& p) {
  const int columns = p.width / 16;
  std::vector<TestSlice> slices;
  for (int row = 0; row < p.height / 16; ++row) {
    TestSlice s{row, 1 + c.below(31), {}};
    for (int column = 0, increment = 1; column < columns;) {
      s.macroblocks.push_back(macroblock(c, p, increment));
      increment = column + 2 < columns && c.one_in(8) ? 2 : 1;
      column += increment;
    }
    slices.push_back(std::move(s));
  }
  return slices;
}

// An intra matrix in the zigzag order a stream carries it: the default one
// (loaded though it need not be), or weights of the fuzzer's choice.
std::vector<int> intra_matrix(Choices& c, bool own) {
  std::vector<int> m;
  for (int i = 0; i < 64; ++i)
    m.push_back(own ? 1 + c.below(255) : kDefaultIntraMatrix[kZigzagScan[i]]);
  return m;
}

StreamParams stream_params(Choices& c) {
  StreamParams p;
  p.mpeg1 = c.one_in(4);
  if (c.one_in(4))
    p.intra_matrix = intra_matrix(c, c.one_in(2));
  p.width = 16 * (1 + c.below(4));
  p.height = 16 * (1 + c.below(3));
  if (!p.mpeg1) {
    p.chroma_format = 1 + c.below(2);
    p.dc_precision = c.below(4);
    p.frame_pred_frame_dct = c.below(2) != 0;
    p.concealment_vectors = c.one_in(4);
    p.intra_vlc_format = c.below(2) != 0;
    p.alternate_scan = c.below(2) != 0;
    p.q_scale_type = c.below(2) != 0;
    if (p.chroma_format == 2 && c.one_in(4))
      p.chroma_intra_matrix = intra_matrix(c, c.one_in(2));
  }
  return p;
}

// The decoder reads the file frame by frame up to the header's count.
void expect_decodes(const Outcome& o, const StreamParams& p, std::uint32_t frames) {
  std::vector<std::uint8_t> file(o.header.begin(), o.header.end());
  file.insert(file.end(), o.output.begin(), o.output.end());
  TempFile input;
  require(input.create() == 0 && file_write_all(input.file(), file.data(), file.size()) == 0);
  DuvDecoder* d = nullptr;
  require(duv_decoder_open(input.path().c_str(), p.chroma_format == 2, &d) == 0);
  DuvDecoderPtr decoder(d);
  DuvPicture picture{};
  std::uint32_t read = 0;
  EngineResult r = 0;
  while ((r = duv_decoder_read_frame(d, &picture)) == 0)
    ++read;
  require(r == RESULT_END_OF_FILE && read == frames);
  error_text_clear();
}

void check_valid_stream(const std::uint8_t* data, std::size_t size, std::uint32_t seed) {
  Choices c(data, size);
  const StreamParams p = stream_params(c);
  BitWriter source;
  BitWriter expected;
  std::uint32_t frames = 0;
  for (int sequence = 1 + c.below(2); sequence > 0; --sequence) {
    put_sequence_header(source, p);
    if (!p.mpeg1)
      put_sequence_extension(source, p);
    for (int n = 1 + c.below(3); n > 0; --n, ++frames) {
      const std::vector<TestSlice> slices = picture(c, p);
      put_picture(source, p, slices);
      put_duv_frame(expected, p, slices);
    }
    // The last sequence may end without its end code, as encoders write it.
    if (sequence > 1 || !c.one_in(3))
      source.start_code(0xB7);
    expected.start_code(0xB1);
  }
  Bytes stream = source.bytes();
  stream.insert(stream.end(), c.one_in(4) ? c.below(256) : 0, 0);

  const Outcome whole = transcode(stream.data(), stream.size(), 0);
  require(whole.result == 0);
  // Levels under a matrix of the stream's own are requantised.
  const auto is_default = [](const std::vector<int>& m) {
    for (std::size_t i = 0; i < m.size(); ++i)
      if (m[i] != kDefaultIntraMatrix[kZigzagScan[i]])
        return false;
    return true;
  };
  if (is_default(p.intra_matrix) && is_default(p.chroma_intra_matrix))
    require(whole.output == expected.bytes());
  require(same(whole, transcode(stream.data(), stream.size(), seed)));
  DuvHeader h{};
  require(duv_header_unpack(whole.header.data(), &h) && h.frame_count == frames &&
          h.width == p.width && h.height == p.height);
  expect_decodes(whole, p, frames);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const std::uint32_t seed = data[0] | 0x100u;
  require(same(transcode(data + 1, size - 1, 0), transcode(data + 1, size - 1, seed)));
  check_valid_stream(data + 1, size - 1, seed);
  return 0;
}
