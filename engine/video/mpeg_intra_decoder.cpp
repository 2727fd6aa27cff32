#include "engine/video/mpeg_intra_decoder.h"

#include <algorithm>
#include <cstring>

#include "engine/video/duv_transcoder.h"
#include "engine/video/duv_transcoder_record.h"

namespace {

constexpr std::size_t kChunkSize = 65536;
// What ends a stream that stops without one: the transcoder then knows its
// last picture is whole (after a real one it is ignored as trailing bytes).
constexpr std::uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};

EngineResult keep_body(void* user, const std::uint8_t* bytes, std::uint32_t count) {
  return static_cast<MpegIntraDecoder*>(user)->body.append(bytes, count);
}

// Feeds the next input chunk; at the input's end the closing code and the
// transcoder's finish, which flushes the last bytes.
EngineResult feed_more(MpegIntraDecoder& d) {
  std::size_t count = 0;
  EngineResult r = d.input(d.input_user, d.chunk.data(), d.chunk.size(), &count);
  if (r < 0)
    return r;
  if (count > 0 && (r = duv_transcoder_feed(d.transcoder, d.chunk.data(),
                                            static_cast<std::uint32_t>(count))) < 0)
    return r;
  if (count == d.chunk.size())
    return 0;
  d.input_ended = 1;
  if ((r = duv_transcoder_feed(d.transcoder, kSequenceEnd, sizeof kSequenceEnd)) < 0)
    return r;
  DuvHeaderBytes header;
  return duv_transcoder_finish(d.transcoder, &header);
}

// The DUV decoder's source: the transcoded body.
EngineResult read_body(void* user, std::uint8_t* buffer, std::size_t size, std::size_t* count) {
  auto& d = *static_cast<MpegIntraDecoder*>(user);
  return byte_queue_read(d.body, buffer, size, count,
                         [&]() -> EngineResult { return d.input_ended ? 1 : feed_more(d); });
}

// The luminance intra matrix in force in the transcoder (raster order): the
// body keeps the stream's levels, so the decoder weighs them with it.
void take_matrix(MpegIntraDecoder& d) {
  duv_decoder_set_intra_matrix(d.frames.get(), d.transcoder->matrices.weights[0]);
}

} // namespace

EngineResult mpeg_intra_decoder_open(DuvByteSource input, void* user, MpegIntraDecoder** out) {
  *out = nullptr;
  MpegIntraDecoderPtr d(record_new<MpegIntraDecoder>());
  if (d == nullptr)
    return ERR_OUT_OF_MEMORY;
  d->input = input;
  d->input_user = user;
  EngineResult r = guard_allocation([&] {
    d->chunk.resize(kChunkSize);
    return 0;
  });
  if (r == 0)
    r = duv_transcoder_create(keep_body, d.get(), &d->transcoder);
  if (r == 0)
    d->transcoder->keep_levels = true;
  // The first transcoded bytes come with the first picture, after the headers.
  while (r == 0 && d->body.empty() && !d->input_ended)
    r = feed_more(*d);
  if (r < 0)
    return r;
  const MpegVideoState& v = d->transcoder->mpeg.video;
  if (d->body.empty() || v.horizontal_size_value == 0)
    return ERR_INVALID_VIDEO_STREAM;
  d->width = v.horizontal_size_value;
  d->height = v.vertical_size_value;
  d->chroma_422 = v.chroma_format == 2;
  RateFraction rate = mpeg_frame_rate_fraction(v.frame_rate_code - 1);
  if (v.mpeg1 == 0 && rate.denominator != 0) {
    rate.numerator *= v.frame_rate_extension_n + 1;
    rate.denominator *= v.frame_rate_extension_d + 1;
  }
  d->frame_rate = rate;
  DuvDecoder* frames = nullptr;
  r = duv_decoder_open_body(read_body, d.get(), d->width, d->height, d->chroma_422, &frames);
  d->frames.reset(frames);
  if (r < 0)
    return r;
  *out = d.release();
  return 0;
}

EngineResult mpeg_intra_decoder_read_frame(MpegIntraDecoder* decoder, DuvPicture* picture) {
  take_matrix(*decoder);
  return duv_decoder_read_frame(decoder->frames.get(), picture);
}

void mpeg_intra_decoder_destroy(MpegIntraDecoder* decoder) {
  if (decoder != nullptr)
    duv_transcoder_destroy(decoder->transcoder);
  record_free(decoder);
}
