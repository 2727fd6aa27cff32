#include "engine/video/mpeg_intra_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/error_text.h"
#include "engine/failure_note.h"

#include "engine/video/duv_transcoder.h"
#include "engine/video/duv_transcoder_record.h"

namespace {

constexpr std::size_t kChunkSize = 65536;

EngineResult keep_body(void* user, const std::uint8_t* bytes, std::uint32_t count) {
  return static_cast<MpegIntraDecoder*>(user)->body.append(bytes, count);
}

// The picture size, chroma format and frame rate of the first sequence,
// taken when its first picture begins.
void take_shape(MpegIntraDecoder& d) {
  const MpegVideoState& v = d.transcoder->mpeg.video;
  d.width = v.horizontal_size_value;
  d.height = v.vertical_size_value;
  d.chroma_422 = v.chroma_format == 2;
  RateFraction rate = mpeg_frame_rate_fraction(v.frame_rate_code - 1);
  if (v.mpeg1 == 0 && rate.denominator != 0) {
    rate.numerator *= v.frame_rate_extension_n + 1;
    rate.denominator *= v.frame_rate_extension_d + 1;
  }
  d.frame_rate = rate;
  d.shape_known = 1;
}

// Feeds one piece; until the first picture has begun, in small slices so
// that the first sequence's values are taken before a later one replaces them.
EngineResult feed_piece(MpegIntraDecoder& d, const std::uint8_t* bytes, std::size_t count) {
  constexpr std::size_t kSlice = 64;
  std::size_t done = 0;
  while (!d.shape_known && done < count) {
    const std::size_t n = std::min(kSlice, count - done);
    if (EngineResult r =
            duv_transcoder_feed(d.transcoder, bytes + done, static_cast<std::uint32_t>(n));
        r < 0)
      return r;
    done += n;
    if (d.transcoder->writer.bits_written > 0)
      take_shape(d);
  }
  if (done == count)
    return 0;
  return duv_transcoder_feed(d.transcoder, bytes + done, static_cast<std::uint32_t>(count - done));
}

// The matrix of the header noted last, in raster order: its own when it
// loads one; else the default after a sequence header, the matrix before it
// (copied when it was noted) after an extension.
void finish_matrix(MpegIntraDecoder& d) {
  if (d.matrices.empty())
    return;
  IntraMatrixChange& last = d.matrices.back();
  const MpegVideoState& v = d.transcoder->mpeg.video;
  const bool loaded =
      last.after_sequence_header ? v.load_intra_quantiser_matrix != 0 : v.quant_load_intra != 0;
  if (last.after_sequence_header) {
    last.width = v.horizontal_size_value;
    last.height = v.vertical_size_value;
  }
  if (loaded)
    for (int i = 0; i < 64; ++i)
      last.matrix[kZigzagScan[i]] = v.intra_quantiser_matrix[i];
  else if (last.after_sequence_header)
    std::memcpy(last.matrix, kDefaultIntraMatrix, sizeof last.matrix);
}

// At a sequence header or extension start code just fed: the header before
// is read in full, so its matrix is final; the next one applies from the
// picture the transcoder stands at (the start code ended the picture before).
EngineResult note_matrix_header(MpegIntraDecoder& d, bool sequence_header) {
  finish_matrix(d);
  d.transcoder->mpeg.video.quant_load_intra = 0; // set again by a quant matrix extension
  return guard_allocation([&] {
    IntraMatrixChange next{d.transcoder->pictures, sequence_header, 0, 0, {}};
    const std::uint8_t* before =
        d.matrices.empty() ? kDefaultIntraMatrix : d.matrices.back().matrix;
    std::memcpy(next.matrix, before, sizeof next.matrix);
    d.matrices.push_back(next);
    return 0;
  });
}

// Feeds bytes to the transcoder, cut after every sequence header and
// extension start code, so that the matrix each header loads is known
// with the picture it applies from.
EngineResult feed(MpegIntraDecoder& d, const std::uint8_t* bytes, std::size_t count) {
  std::size_t from = 0;
  for (std::size_t i = d.codes.find_code(bytes, count); i < count;
       i += 1 + d.codes.find_code(bytes + i + 1, count - i - 1)) {
    const std::uint8_t b = bytes[i];
    const bool sequence_header = b == (kSequenceHeaderCode & 0xFF);
    if (sequence_header || b == (kExtensionStartCode & 0xFF)) {
      EngineResult r = feed_piece(d, bytes + from, i + 1 - from);
      if (r < 0 || (r = note_matrix_header(d, sequence_header)) < 0)
        return r;
      from = i + 1;
    }
  }
  return feed_piece(d, bytes + from, count - from);
}

// Feeds the next input chunk; at the input's end the closing code and the
// transcoder's finish, which flushes the last bytes.
EngineResult feed_more(MpegIntraDecoder& d) {
  std::size_t count = 0;
  EngineResult r = d.input(d.input_user, d.chunk.data(), d.chunk.size(), &count);
  if (r < 0 || (r = feed(d, d.chunk.data(), count)) < 0)
    return r;
  finish_matrix(d);
  if (count == d.chunk.size())
    return 0;
  d.input_ended = 1;
  DuvHeaderBytes header;
  r = duv_transcoder_finish(d.transcoder, &header);
  if (r != ERR_INVALID_DATA_FILE)
    return r;
  // The stream ends inside a picture: the whole pictures before it, whose
  // last bytes the writer still holds, are read first; then the failure
  // comes with its cause.
  const char* cause = noted_failure_cause(r);
  d.end_result = r;
  r = guard_allocation([&] {
    d.end_cause = cause != nullptr ? cause : "";
    return 0;
  });
  forget_failure_notes();
  duv_writer_flush(&d.transcoder->writer);
  return r < 0 ? r : (d.transcoder->writer.sink_failed ? ERR_OUT_OF_MEMORY : 0);
}

// Before the DUV decoder decodes a frame (whose bytes, and so every header
// before it, have been fed): the matrix of the last header before it. A
// sequence of another picture size is refused: one stream has one size.
EngineResult before_frame(void* user, DuvDecoder* frames) {
  const MpegIntraDecoder& d = *static_cast<MpegIntraDecoder*>(user);
  auto& m = static_cast<MpegIntraDecoder*>(user)->matrices;
  while (m.size() >= 2 && m[1].first_picture <= frames->frames_done)
    m.erase(m.begin());
  if (m.empty()) {
    duv_decoder_set_intra_matrix(frames, kDefaultIntraMatrix);
    return 0;
  }
  const IntraMatrixChange& c = m.front();
  if (c.after_sequence_header && (c.width != d.width || c.height != d.height)) {
    char line[160];
    std::snprintf(line, sizeof line, "picture %u: a sequence of another picture size (%ux%u)",
                  frames->frames_done, c.width, c.height);
    error_text_append_line(line);
    return ERR_INVALID_VIDEO_STREAM;
  }
  duv_decoder_set_intra_matrix(frames, c.matrix);
  return 0;
}

// The DUV decoder's source: the transcoded body; a failure at the input's
// end comes once every byte before it has been handed out.
EngineResult read_body(void* user, std::uint8_t* buffer, std::size_t size, std::size_t* count) {
  auto& d = *static_cast<MpegIntraDecoder*>(user);
  return byte_queue_read(d.body, buffer, size, count, [&]() -> EngineResult {
    if (!d.input_ended)
      return feed_more(d);
    if (*count > 0 || d.end_result == 0)
      return 1;
    note_failure_cause(d.end_cause, d.end_result);
    return d.end_result;
  });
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
  // The frames are decoded with the stream's own matrices, so its levels
  // pass unchanged (the converter carries them over to the default matrix).
  if (r == 0)
    d->transcoder->keep_levels = true;
  // The first transcoded bytes come with the first picture, after the headers.
  while (r == 0 && d->body.empty() && !d->input_ended)
    r = feed_more(*d);
  if (r < 0)
    return r;
  if (d->body.empty() && d->end_result < 0) {
    note_failure_cause(d->end_cause, d->end_result);
    return d->end_result;
  }
  if (d->body.empty() || !d->shape_known)
    return ERR_INVALID_VIDEO_STREAM;
  DuvDecoder* frames = nullptr;
  r = duv_decoder_open_body(read_body, d.get(), d->width, d->height, d->chroma_422, &frames);
  d->frames.reset(frames);
  if (r < 0)
    return r;
  frames->before_frame = before_frame;
  *out = d.release();
  return 0;
}

EngineResult mpeg_intra_decoder_read_frame(MpegIntraDecoder* decoder, DuvPicture* picture) {
  return duv_decoder_read_frame(decoder->frames.get(), picture);
}

EngineResult mpeg_intra_decoder_skip_frames(MpegIntraDecoder* decoder, std::uint32_t count) {
  DuvDecoder* frames = decoder->frames.get();
  // The pictures whose bytes are not fed yet need not be read.
  DuvTranscoder& t = *decoder->transcoder;
  t.pass_over_before = std::max(t.pass_over_before, frames->frames_done + count);
  EngineResult r = 0;
  for (std::uint32_t i = 0; i < count && r == 0; ++i)
    r = duv_decoder_skip_frame(frames);
  return r;
}

void mpeg_intra_decoder_destroy(MpegIntraDecoder* decoder) {
  if (decoder != nullptr)
    duv_transcoder_destroy(decoder->transcoder);
  record_free(decoder);
}
