#include "engine/video/duv_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/byte_order.h"
#include "engine/error_text.h"
#include "engine/record.h"
#include "engine/video/duv_format.h"
#include "engine/video/intra_quantiser.h"
#include "engine/video/inverse_dct.h"
#include "engine/video/vlc_tables.h"

namespace {

constexpr std::size_t kReadSize = 1 << 16;
// Zero bytes kept behind the window: decoding checks its position after every
// block, and one block never reads further ahead than this.
constexpr std::size_t kPadding = 1024;
constexpr std::uint32_t kLargestSize = 4096;
// The last byte of the frame end and sequence end codes.
constexpr std::uint8_t kFrameEndCode = kDuvFrameEndCode & 0xFF;
constexpr std::uint8_t kSequenceEndCode = kDuvSequenceEndCode & 0xFF;

// quantiser_scale by quantiser_scale_code for q_scale_type 1.
constexpr std::uint8_t kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10, 12,
                                              14, 16, 18, 20, 22, 24, 28, 32, 36,  40, 44,
                                              48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// Rows of macroblocks a frame may hold: interlaced sources code pictures in
// pairs of macroblock rows, so a height of 144 can come with 160 coded lines.
std::uint32_t coded_height(std::uint32_t height) { return (height + 31) & ~31u; }

// The frame flag byte.
struct FrameFlags {
  bool mpeg1;               // bit 7: MPEG-1 escapes and reconstruction
  bool non_linear;          // bit 6: q_scale_type
  DctTable table;           // bit 5: intra_vlc_format
  const std::uint8_t* scan; // bit 4: alternate_scan
  bool dct_type;            // bit 2: each macroblock carries dct_type
  int dc_precision;         // bits 1-0: intra_dc_precision
};

FrameFlags frame_flags(std::uint8_t byte) {
  return {(byte & kDuvFlagMpeg1) != 0,
          (byte & kDuvFlagQScaleType) != 0,
          (byte & kDuvFlagIntraVlcFormat) != 0 ? DctTable::one : DctTable::zero,
          (byte & kDuvFlagAlternateScan) != 0 ? kAlternateScan : kZigzagScan,
          (byte & kDuvFlagDctType) != 0,
          byte & kDuvFlagDcPrecisionMask};
}

// Reads bits most significant first. The bytes behind the current position
// must stay readable for 8 bytes (the window's padding sees to that).
class BitCursor {
public:
  BitCursor(const std::uint8_t* data) : data_(data) {}
  // The next 32 bits (the first in bit 31).
  std::uint32_t peek() const {
    return static_cast<std::uint32_t>((load_be64(data_ + (pos_ >> 3)) << (pos_ & 7)) >> 32);
  }
  // n is 1..32.
  std::uint32_t read(int n) {
    std::uint32_t v = peek() >> (32 - n);
    pos_ += static_cast<std::size_t>(n);
    return v;
  }
  void skip(int n) { pos_ += static_cast<std::size_t>(n); }
  std::size_t position() const { return pos_; }

private:
  const std::uint8_t* data_;
  std::size_t pos_ = 0;
};

// Decoding state of one frame. A failure leaves its reason and bit position.
struct FrameDecode {
  BitCursor bits;
  std::size_t end_bits; // the frame end code starts here
  FrameFlags flags;
  const std::uint8_t* matrix; // intra quantiser matrix, raster order
  DuvPicture* picture;
  bool store; // false: the data is only checked, the picture needs no planes
  int chroma_422;
  int predictor[3];
  int quantiser_scale; // 0 until a macroblock gives one
  const char* failure;
  std::size_t failure_bit;
  // The block being decoded: all zero between blocks; positions lists the
  // places written so that only they need clearing.
  alignas(16) std::int32_t coefficients[64];
  std::uint8_t positions[64];
  int position_count;
};

// Records a failure at the bit where the faulty element starts.
bool fail_at(FrameDecode& f, std::size_t bit, const char* reason) {
  f.failure = reason;
  f.failure_bit = bit;
  return false;
}

bool fail(FrameDecode& f, const char* reason) { return fail_at(f, f.bits.position(), reason); }

bool decode_dc(FrameDecode& f, int component, std::int32_t& dc) {
  const std::size_t start = f.bits.position();
  // Tables B-12 and B-13 are complete: every window starts with a code.
  VlcMatch size = vlc_dct_dc_size(component, f.bits.peek());
  f.bits.skip(size.length);
  int difference = 0;
  if (size.value > 0) {
    int field = static_cast<int>(f.bits.read(size.value));
    difference = (field >> (size.value - 1)) != 0 ? field : field - ((1 << size.value) - 1);
  }
  int value = f.predictor[component] + difference;
  if (value < 0 || value >= (256 << f.flags.dc_precision))
    return fail_at(f, start, "DC value out of range");
  f.predictor[component] = value;
  dc = value * (8 >> f.flags.dc_precision);
  return true;
}

// The run and signed level of an escape; level 0 (and -2048 in MPEG-2 form)
// is refused.
bool decode_escape(FrameDecode& f, int& run, int& level) {
  const std::size_t start = f.bits.position();
  f.bits.skip(kDctEscape.length);
  run = static_cast<int>(f.bits.read(6));
  if (f.flags.mpeg1) {
    int first = static_cast<int>(f.bits.read(8));
    if (first == 0x00)
      level = static_cast<int>(f.bits.read(8));
    else if (first == 0x80)
      level = static_cast<int>(f.bits.read(8)) - 256;
    else
      level = first >= 0x80 ? first - 256 : first;
  } else {
    int field = static_cast<int>(f.bits.read(12));
    if (field == 0x800)
      return fail_at(f, start, "forbidden escape level");
    level = field >= 0x800 ? field - 0x1000 : field;
  }
  if (level == 0)
    return fail_at(f, start, "escape with level 0");
  return true;
}

inline int saturate(int value) { return std::clamp(value, -2048, 2047); }

// Intra inverse quantisation of one AC level at a raster position.
inline int dequantise(const FrameDecode& f, int level, int position) {
  int value = level * f.quantiser_scale * f.matrix[position];
  if (!f.flags.mpeg1)
    return saturate(value / 16);
  value /= 8;
  if ((value & 1) == 0)
    value -= value > 0 ? 1 : -1; // MPEG-1 keeps reconstructed values odd
  return saturate(value);
}

// One intra block into f.coefficients (raster order).
bool decode_block(FrameDecode& f, int component) {
  std::int32_t* coefficients = f.coefficients;
  if (!decode_dc(f, component, coefficients[0]))
    return false;
  int sum = coefficients[0];
  int index = 0;
  for (;;) {
    const std::size_t start = f.bits.position();
    const std::uint32_t window = f.bits.peek();
    DctMatch m = vlc_dct_coefficient(f.flags.table, window);
    int run;
    int level;
    if (m.kind == DctCodeKind::coefficient) {
      f.bits.skip(m.length + 1);
      run = m.run;
      level = ((window << m.length) & 0x80000000u) != 0 ? -m.level : m.level;
    } else if (m.kind == DctCodeKind::end_of_block) {
      f.bits.skip(m.length);
      break;
    } else if (m.kind == DctCodeKind::escape) {
      if (!decode_escape(f, run, level))
        return false;
    } else {
      return fail(f, "invalid DCT coefficient code");
    }
    index += run + 1;
    if (index > 63)
      return fail_at(f, start, "DCT coefficients run past the end of the block");
    const int position = f.flags.scan[index];
    const int value = dequantise(f, level, position);
    coefficients[position] = value;
    f.positions[f.position_count++] = static_cast<std::uint8_t>(position);
    sum += value;
  }
  if (!f.flags.mpeg1 && (sum & 1) == 0)
    coefficients[63] ^= 1; // mismatch control
  if (f.bits.position() > f.end_bits)
    return fail(f, "macroblock data runs into the frame end code");
  return true;
}

// Makes the block all zero again.
void clear_block(FrameDecode& f) {
  f.coefficients[0] = 0;
  f.coefficients[63] = 0;
  for (int i = 0; i < f.position_count; ++i)
    f.coefficients[f.positions[i]] = 0;
  f.position_count = 0;
}

// Where block b of the macroblock at (mb_x, mb_y) lies, and its row step.
struct BlockPlace {
  std::uint8_t* pixels;
  std::ptrdiff_t stride;
};

BlockPlace block_place(const FrameDecode& f, int b, std::uint32_t mb_x, std::uint32_t mb_y,
                       bool field) {
  DuvPicture& p = *f.picture;
  if (b < 4) {
    std::ptrdiff_t w = p.width;
    std::size_t x = mb_x * 16 + (b & 1) * 8;
    std::size_t y = mb_y * 16 + (field ? (b >> 1) : (b >> 1) * 8);
    return {p.planes[0].data() + y * w + x, field ? 2 * w : w};
  }
  int plane = 1 + (b & 1);
  std::ptrdiff_t w = p.chroma_width;
  std::size_t x = mb_x * 8;
  if (!f.chroma_422)
    return {p.planes[plane].data() + mb_y * 8 * w + x, w};
  int half = (b - 4) >> 1; // 0 upper, 1 lower block of the 8x16 chroma area
  std::size_t y = mb_y * 16 + (field ? half : half * 8);
  return {p.planes[plane].data() + y * w + x, field ? 2 * w : w};
}

bool decode_macroblock(FrameDecode& f, std::uint32_t address) {
  const std::size_t start = f.bits.position();
  VlcMatch type = vlc_macroblock_type_intra(f.bits.peek());
  if (type.length == 0)
    return fail(f, "invalid macroblock_type");
  f.bits.skip(type.length);
  bool field = f.flags.dct_type && f.bits.read(1) != 0;
  if (type.value == kMacroblockIntraQuantiser) {
    int code = static_cast<int>(f.bits.read(5));
    if (code == 0)
      return fail_at(f, start, "quantiser_scale_code 0");
    f.quantiser_scale =
        f.flags.non_linear ? kNonLinearScale[code] : (f.flags.mpeg1 ? code : 2 * code);
  }
  if (f.quantiser_scale == 0)
    return fail_at(f, start, "first macroblock without quantiser_scale_code");
  std::uint32_t mb_width = f.picture->width / 16;
  std::uint32_t mb_x = address % mb_width;
  std::uint32_t mb_y = address / mb_width;
  int blocks = f.chroma_422 ? 8 : 6;
  for (int b = 0; b < blocks; ++b) {
    if (!decode_block(f, b < 4 ? 0 : 1 + (b & 1)))
      return false;
    if (f.store) {
      BlockPlace place = block_place(f, b, mb_x, mb_y, field);
      inverse_dct_put(f.coefficients, place.pixels, place.stride);
    }
    clear_block(f);
  }
  return true;
}

// Decodes the macroblocks of one frame; data points at the flag byte and
// end_bits is the bit position of the frame end code.
bool decode_frame(FrameDecode& f) {
  f.flags = frame_flags(static_cast<std::uint8_t>(f.bits.read(8)));
  const int reset = 128 << f.flags.dc_precision;
  f.predictor[0] = f.predictor[1] = f.predictor[2] = reset;
  std::uint32_t mb_count = (f.picture->width / 16) * (f.picture->coded_height / 16);
  std::uint32_t address = 0;
  for (bool first = true;; first = false) {
    const std::size_t start = f.bits.position();
    if (!first) {
      VlcMatch increment = vlc_address_increment(f.bits.peek());
      if (increment.length == 0)
        return fail(f, "invalid macroblock_address_increment");
      f.bits.skip(increment.length);
      address += static_cast<std::uint32_t>(increment.value);
    }
    if (address >= mb_count)
      return fail_at(f, start, "macroblock address beyond the picture");
    if (!decode_macroblock(f, address))
      return false;
    if ((f.bits.peek() >> 9) == 0) // 23 zero bits: no further macroblock
      break;
  }
  // A frame fills at least the picture of the header: a header that
  // promises more than the frames hold is no DUV file.
  if (address + 1 < (f.picture->width / 16) * (f.picture->height / 16))
    return fail(f, "the frame ends before the picture is filled");
  const std::size_t aligned = (f.bits.position() + 7) & ~std::size_t{7};
  if (aligned != f.end_bits)
    return fail_at(f, aligned, "data between the last macroblock and the frame end code");
  return true;
}

// The sizes of pictures in that chroma format, without their planes.
DuvPicture picture_shape(std::uint32_t width, std::uint32_t height, int chroma_422) {
  DuvPicture shape{};
  shape.width = width;
  shape.height = height;
  shape.coded_height = coded_height(height);
  shape.chroma_width = width / 2;
  shape.chroma_height = chroma_422 ? height : height / 2;
  return shape;
}

// The sizes of the file's pictures.
DuvPicture picture_shape(const DuvDecoder& d) {
  return picture_shape(d.width, d.height, d.chroma_422);
}

// True when the picture has the planes of the file's pictures.
bool has_planes(const DuvDecoder& d, const DuvPicture& p) {
  const std::uint32_t rows = coded_height(d.height);
  const std::uint32_t chroma_rows = d.chroma_422 ? rows : rows / 2;
  const std::size_t luma_size = std::size_t{d.width} * rows;
  const std::size_t chroma_size = std::size_t{d.width / 2} * chroma_rows;
  return p.width == d.width && p.coded_height == rows && p.planes[0].size() == luma_size &&
         p.planes[1].size() == chroma_size && p.planes[2].size() == chroma_size;
}

// Sizes the picture for the file. A picture that has the size already keeps
// its samples; a new one starts black.
void size_picture(const DuvDecoder& d, DuvPicture& p) {
  if (has_planes(d, p))
    return;
  DuvPicture shape = picture_shape(d);
  p.width = shape.width;
  p.height = shape.height;
  p.coded_height = shape.coded_height;
  p.chroma_width = shape.chroma_width;
  p.chroma_height = shape.chroma_height;
  p.planes[0].assign(std::size_t{p.width} * p.coded_height, 0);
  const std::uint32_t chroma_rows = d.chroma_422 ? p.coded_height : p.coded_height / 2;
  for (int i = 1; i < 3; ++i)
    p.planes[i].assign(std::size_t{p.chroma_width} * chroma_rows, 128);
}

// Adds the "frame N, byte X: reason" line and keeps the place.
EngineResult bad_data(DuvDecoder& d, std::int64_t offset, const char* reason) {
  d.error_frame = d.frames_done;
  d.error_offset = offset;
  char line[160];
  std::snprintf(line, sizeof line, "frame %u, byte %lld: %s", d.frames_done,
                static_cast<long long>(offset), reason);
  error_text_append_line(line);
  return ERR_INVALID_DUV_FILE;
}

// Adds the "header byte X: reason" line.
EngineResult bad_header(std::size_t offset, const char* reason) {
  char line[160];
  std::snprintf(line, sizeof line, "header byte %zu: %s", offset, reason);
  error_text_append_line(line);
  return ERR_INVALID_DUV_FILE;
}

bool valid_size(std::uint32_t v) { return v >= 16 && v <= kLargestSize && v % 16 == 0; }

EngineResult check_header(DuvDecoder& d, const std::uint8_t* bytes, std::size_t count) {
  DuvHeader h{};
  if (count < kDuvHeaderSize || !duv_header_unpack(bytes, &h))
    return bad_header(kDuvMagicOffset, "no DUV header (magic \"duvm\")");
  if (d.file_length >= 0 && static_cast<std::int64_t>(h.size) != d.file_length - kDuvSizeBias)
    return bad_header(kDuvSizeOffset, "size does not match the file length");
  d.header_size = h.size;
  d.width = h.width;
  d.height = h.height;
  d.frame_count = h.frame_count;
  if (!valid_size(d.width) || !valid_size(d.height))
    return bad_header(kDuvWidthOffset, "picture size not a multiple of 16 from 16 to 4096");
  return 0;
}

// Reads more of the file into the window, keeping the bytes from
// window_start on. *more is false at the end of the file.
EngineResult fill_window(DuvDecoder& d, bool* more) {
  std::size_t kept = d.window_filled - d.window_start;
  if (kept > 0)
    std::memmove(d.window.data(), d.window.data() + d.window_start, kept);
  d.window_offset += static_cast<std::int64_t>(d.window_start);
  d.window_start = 0;
  d.window_filled = kept;
  if (d.window.size() < kept + kReadSize + kPadding)
    d.window.resize(std::max(d.window.size() * 2, kept + kReadSize + kPadding));
  std::size_t count = 0;
  EngineResult r =
      d.source(d.source_user, d.window.data() + kept, d.window.size() - kPadding - kept, &count);
  if (r < 0)
    return r;
  d.window_filled += count;
  std::memset(d.window.data() + d.window_filled, 0, kPadding);
  *more = count > 0;
  return 0;
}

// Finds the next start code (00 00 01 and its code byte) at or after window
// index from; *at is its index, or window_filled when the file ends first.
EngineResult find_start_code(DuvDecoder& d, std::size_t from, std::size_t* at) {
  for (;;) {
    const std::uint8_t* base = d.window.data();
    std::size_t i = from;
    while (i + 4 <= d.window_filled) {
      const void* one = std::memchr(base + i + 2, 0x01, d.window_filled - 1 - (i + 2));
      if (one == nullptr)
        break;
      std::size_t j = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - base);
      if (base[j - 1] == 0 && base[j - 2] == 0) {
        *at = j - 2;
        return 0;
      }
      i = j - 1;
    }
    // The last three bytes may begin a start code that the next read completes.
    std::size_t resume = std::max(from, d.window_filled >= 3 ? d.window_filled - 3 : 0);
    resume -= d.window_start;
    bool more = false;
    EngineResult r = guard_allocation([&] { return fill_window(d, &more); });
    if (r < 0)
      return r;
    if (!more) {
      *at = d.window_filled;
      return 0;
    }
    from = d.window_start + resume;
  }
}

// Moves to the next frame: passes sequence end codes, then gives the window
// indices of the frame's flag byte and of its frame end code.
// RESULT_END_OF_FILE at the end of the body.
EngineResult next_frame(DuvDecoder& d, std::size_t* begin, std::size_t* end) {
  for (;;) {
    if (d.window_filled - d.window_start < 4) {
      bool more = false;
      EngineResult r = guard_allocation([&] { return fill_window(d, &more); });
      if (r < 0)
        return r;
    }
    const std::uint8_t* p = d.window.data() + d.window_start;
    std::size_t left = d.window_filled - d.window_start;
    std::int64_t offset = d.window_offset + static_cast<std::int64_t>(d.window_start);
    if (left == 0) {
      if (d.body_only)
        return RESULT_END_OF_FILE;
      if (d.file_length < 0 && static_cast<std::int64_t>(d.header_size) != offset - kDuvSizeBias)
        return bad_data(d, offset, "the stream ends where its header's size does not");
      if (d.frames_done != d.frame_count)
        return bad_data(d, offset, "the body ends before the frame count of the header");
      if (!d.after_sequence_end)
        return bad_data(d, offset, "the body ends without a sequence end code");
      return RESULT_END_OF_FILE;
    }
    if (left >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == kSequenceEndCode) {
      d.window_start += 4;
      d.after_sequence_end = 1;
      continue;
    }
    if (d.frames_done == d.frame_count && !d.body_only)
      return bad_data(d, offset, "more frames than the header counts");
    std::size_t code = 0;
    EngineResult r = find_start_code(d, d.window_start, &code);
    if (r < 0)
      return r;
    offset = d.window_offset + static_cast<std::int64_t>(code);
    if (code == d.window_filled)
      return bad_data(d, offset, "the file ends inside the frame (no frame end code)");
    if (d.window[code + 3] != kFrameEndCode)
      return bad_data(d, offset, "unexpected start code inside the frame");
    if (code == d.window_start)
      return bad_data(d, offset, "empty frame");
    *begin = d.window_start;
    *end = code;
    d.after_sequence_end = 0;
    return 0;
  }
}

// The decoding state of the frame between window indices begin and end.
FrameDecode frame_decode(const DuvDecoder& d, std::size_t begin, std::size_t end,
                         DuvPicture* picture, bool store, int chroma_422) {
  return {BitCursor(d.window.data() + begin),
          (end - begin) * 8,
          {},
          d.intra_matrix,
          picture,
          store,
          chroma_422,
          {},
          0,
          nullptr,
          0,
          {},
          {},
          0};
}

// Decodes the frame between window indices begin and end into the picture
// (store false: checks it only); ERR_INVALID_DUV_FILE with its place noted.
EngineResult decode_frame_at(DuvDecoder& d, std::size_t begin, std::size_t end, DuvPicture* picture,
                             bool store) {
  FrameDecode f = frame_decode(d, begin, end, picture, store, d.chroma_422);
  if (decode_frame(f))
    return 0;
  return bad_data(d, d.window_offset + static_cast<std::int64_t>(begin + f.failure_bit / 8),
                  f.failure);
}

// Whether the frame between window indices begin and end is good data in
// that chroma format (nothing is noted either way).
bool frame_fits(const DuvDecoder& d, std::size_t begin, std::size_t end, int chroma_422) {
  DuvPicture shape = picture_shape(d.width, d.height, chroma_422);
  FrameDecode f = frame_decode(d, begin, end, &shape, false, chroma_422);
  return decode_frame(f);
}

void finish_frame(DuvDecoder& d, std::size_t end) {
  d.window_start = end + 4;
  ++d.frames_done;
}

// A new decoder reading from source, its matrix the default one.
EngineResult create_decoder(DuvByteSource source, void* user, int chroma_422, DuvDecoderPtr* out) {
  DuvDecoder* d = nullptr;
  EngineResult r = record_create(&d);
  out->reset(d);
  if (r < 0)
    return r;
  d->source = source;
  d->source_user = user;
  d->file_length = -1;
  d->chroma_422 = chroma_422 != 0;
  std::memcpy(d->intra_matrix, kDefaultIntraMatrix, sizeof d->intra_matrix);
  return 0;
}

// Reads and checks the header from the decoder's source.
EngineResult read_header(DuvDecoder& d) {
  std::uint8_t header[kDuvHeaderSize];
  std::size_t count = 0;
  EngineResult r = d.source(d.source_user, header, sizeof header, &count);
  if (r < 0)
    return r;
  r = check_header(d, header, count);
  if (r < 0)
    return r;
  d.window_offset = static_cast<std::int64_t>(kDuvHeaderSize);
  return 0;
}

} // namespace

EngineResult duv_decoder_open(const char* path, int chroma_422, DuvDecoder** out) {
  *out = nullptr;
  EngineFile* file = nullptr;
  EngineResult r = open_read(path, &file);
  EngineFilePtr owned_file(file);
  if (r < 0)
    return r;
  DuvDecoderPtr d;
  if (r = create_decoder(duv_file_source, file, chroma_422, &d); r < 0)
    return r;
  d->file = std::move(owned_file);
  if (r = file_length(file, &d->file_length); r < 0)
    return r;
  if (r = read_header(*d); r < 0)
    return r;
  *out = d.release();
  return 0;
}

EngineResult duv_decoder_open_stream(DuvByteSource source, void* user, int chroma_422,
                                     DuvDecoder** out) {
  *out = nullptr;
  DuvDecoderPtr d;
  EngineResult r = create_decoder(source, user, chroma_422, &d);
  if (r == 0)
    r = read_header(*d);
  if (r < 0)
    return r;
  *out = d.release();
  return 0;
}

EngineResult duv_decoder_open_body(DuvByteSource source, void* user, std::uint32_t width,
                                   std::uint32_t height, int chroma_422, DuvDecoder** out) {
  *out = nullptr;
  if (!valid_size(width) || !valid_size(height))
    return ERR_INVALID_PARAMETER;
  DuvDecoderPtr d;
  EngineResult r = create_decoder(source, user, chroma_422, &d);
  if (r < 0)
    return r;
  d->width = width;
  d->height = height;
  d->body_only = 1;
  *out = d.release();
  return 0;
}

EngineResult duv_file_source(void* file, std::uint8_t* buffer, std::size_t size,
                             std::size_t* count) {
  return file_read_full(static_cast<EngineFile*>(file), buffer, size, count);
}

void duv_decoder_set_intra_matrix(DuvDecoder* decoder, const std::uint8_t matrix[64]) {
  std::memcpy(decoder->intra_matrix, matrix, sizeof decoder->intra_matrix);
}

EngineResult duv_decoder_read_frame(DuvDecoder* decoder, DuvPicture* picture) {
  if (decoder == nullptr || picture == nullptr)
    return ERR_INVALID_PARAMETER;
  DuvDecoder& d = *decoder;
  std::size_t begin = 0;
  std::size_t end = 0;
  EngineResult r = next_frame(d, &begin, &end);
  if (r != 0)
    return r;
  if (d.before_frame != nullptr && (r = d.before_frame(d.source_user, &d)) < 0)
    return r;
  // Before a picture of the header's size is made, the frame must show that
  // it fills one: a header promising more than its frames hold costs nothing.
  if (!has_planes(d, *picture)) {
    DuvPicture shape = picture_shape(d);
    if (r = decode_frame_at(d, begin, end, &shape, false); r < 0)
      return r;
  }
  r = guard_allocation([&] {
    size_picture(d, *picture);
    return 0;
  });
  if (r < 0)
    return r;
  if (r = decode_frame_at(d, begin, end, picture, true); r < 0)
    return r;
  finish_frame(d, end);
  return 0;
}

EngineResult duv_decoder_find_chroma(DuvDecoder* decoder) {
  if (decoder == nullptr)
    return ERR_INVALID_PARAMETER;
  DuvDecoder& d = *decoder;
  std::string kept = error_text_take();
  std::size_t begin = 0;
  std::size_t end = 0;
  const EngineResult r = next_frame(d, &begin, &end);
  if (r == ERR_INVALID_DUV_FILE) { // told again when the frame is read
    error_text_restore(std::move(kept));
    return 0;
  }
  error_text_restore(kept + error_text_take());
  if (r == 0 && !frame_fits(d, begin, end, d.chroma_422) && frame_fits(d, begin, end, 1))
    d.chroma_422 = 1;
  return r < 0 ? r : 0;
}

EngineResult duv_decoder_skip_frame(DuvDecoder* decoder) {
  if (decoder == nullptr)
    return ERR_INVALID_PARAMETER;
  std::size_t begin = 0;
  std::size_t end = 0;
  EngineResult r = next_frame(*decoder, &begin, &end);
  if (r != 0)
    return r;
  finish_frame(*decoder, end);
  return 0;
}

void duv_decoder_destroy(DuvDecoder* decoder) { record_free(decoder); }
