/*
 * Puts one interface over two decoders: an opened source holds either an MPEG or a DUV decoder,
 * and reading and skipping go to the one that is set. Opening detects the file kind, sets up the
 * supply of bytes and hands it to the decoder, so a file or movie stream has to live as long as
 * the decoder that pulls from it. Counting pictures opens the path afresh and keeps nothing open
 * afterwards.
 */
#include "engine/video/video_source.h"

#include "engine/info/file_kind.h"
#include "engine/video/duv_format.h"
#include "engine/video/picture_count.h"

namespace {

EngineResult open_mpeg(VideoSource& s, DuvByteSource input, void* user) {
  MpegIntraDecoder* mpeg = nullptr;
  EngineResult r = mpeg_intra_decoder_open(input, user, &mpeg);
  // Ownership passes before the result is looked at, so whatever the call left in mpeg is released
  // with the source on failure too.
  s.mpeg.reset(mpeg);
  if (r < 0)
    return r;
  s.width = mpeg->width;
  s.height = mpeg->height;
  s.chroma_422 = mpeg->chroma_422;
  s.frame_count = -1;
  s.frame_rate = mpeg->frame_rate;
  return 0;
}

// Takes the opened decoder, whose chroma format is found out when asked.
EngineResult take_duv(VideoSource& s, DuvDecoder* duv, int chroma_422) {
  s.duv.reset(duv);
  if (chroma_422 == VIDEO_CHROMA_FIND_OUT)
    if (EngineResult r = duv_decoder_find_chroma(duv); r < 0)
      return r;
  s.width = duv->width;
  s.height = duv->height;
  s.chroma_422 = duv->chroma_422;
  s.frame_count = duv->frame_count;
  return 0;
}

// The chroma format a DUV decoder opens with.
int opening_chroma(int chroma_422) { return chroma_422 == VIDEO_CHROMA_422; }

EngineResult open_movie(VideoSource& s, const char* path, std::int32_t stream, int chroma_422) {
  MovieStream* movie = nullptr;
  EngineResult r = movie_stream_open(path, stream, &movie);
  s.movie.reset(movie);
  s.is_movie = 1;
  if (r < 0)
    return r;
  if (!movie_stream_is_duv(movie))
    return open_mpeg(s, movie_stream_read, movie);
  DuvDecoder* duv = nullptr;
  // VIDEO_CHROMA_FIND_OUT opens as 4:2:0 here; take_duv then has the decoder find the real format
  // before it is copied.
  r = duv_decoder_open_stream(movie_stream_read, movie, opening_chroma(chroma_422), &duv);
  if (r < 0 || (r = take_duv(s, duv, chroma_422)) < 0)
    return r;
  // The rate is worked out from the DUV frame count and header size, so this has to wait until the
  // decoder is open.
  s.frame_rate = movie_stream_duv_frame_rate(movie, duv->frame_count,
                                             std::uint64_t{duv->header_size} + kDuvSizeBias);
  return 0;
}

} // namespace

EngineResult video_input_is_movie(const char* path, int* is_movie) {
  FileKind kind = FILE_KIND_UNKNOWN;
  EngineResult r = detect_file_kind(path, &kind);
  *is_movie = kind == FILE_KIND_ZMS;
  return r;
}

EngineResult video_source_open(const char* path, std::int32_t stream, int chroma_422,
                               VideoSource** out) {
  *out = nullptr;
  VideoSourcePtr s(record_new<VideoSource>());
  if (s == nullptr)
    return ERR_OUT_OF_MEMORY;
  FileKind kind = FILE_KIND_UNKNOWN;
  EngineResult r = detect_file_kind(path, &kind);
  if (r < 0)
    return r;
  if (kind == FILE_KIND_ZMS) {
    r = open_movie(*s, path, stream, chroma_422);
  } else if (kind == FILE_KIND_MPEG_VIDEO) {
    EngineFile* file = nullptr;
    r = open_read(path, &file);
    s->file.reset(file);
    if (r == 0)
      r = open_mpeg(*s, duv_file_source, file);
  } else {
    DuvDecoder* duv = nullptr;
    r = duv_decoder_open(path, opening_chroma(chroma_422), &duv);
    if (r == 0)
      r = take_duv(*s, duv, chroma_422);
  }
  if (r < 0)
    return r;
  *out = s.release();
  return 0;
}

EngineResult video_source_read(VideoSource* source, DuvPicture* picture) {
  if (source->mpeg)
    return mpeg_intra_decoder_read_frame(source->mpeg.get(), picture);
  return duv_decoder_read_frame(source->duv.get(), picture);
}

EngineResult video_source_skip(VideoSource* source, std::uint32_t count, std::uint32_t* passed) {
  // The MPEG decoder holds an inner DUV decoder, so frames_done serves for both kinds. Its
  // difference gives *passed even when the skip stops early: from 10 to 13 is 3, whatever count
  // was.
  DuvDecoder* frames = source->mpeg ? source->mpeg->frames.get() : source->duv.get();
  const std::uint32_t before = frames->frames_done;
  EngineResult r = 0;
  if (source->mpeg)
    r = mpeg_intra_decoder_skip_frames(source->mpeg.get(), count);
  else
    for (std::uint32_t i = 0; i < count && r == 0; ++i)
      r = duv_decoder_skip_frame(frames);
  *passed = frames->frames_done - before;
  return r;
}

EngineResult video_source_count_pictures(const char* path, std::int32_t stream,
                                         std::int64_t* count) {
  *count = 0;
  FileKind kind = FILE_KIND_UNKNOWN;
  EngineResult r = detect_file_kind(path, &kind);
  if (r < 0)
    return r;
  if (kind == FILE_KIND_MPEG_VIDEO) {
    EngineFile* file = nullptr;
    r = open_read(path, &file);
    const EngineFilePtr owned(file);
    return r < 0 ? r : count_picture_start_codes(duv_file_source, file, count);
  }
  if (kind == FILE_KIND_ZMS) {
    MovieStream* movie = nullptr;
    r = movie_stream_open(path, stream, &movie);
    const MovieStreamPtr owned(movie);
    // A DUV stream falls through to the header count below, after owned has closed this first
    // opening.
    if (r < 0 || !movie_stream_is_duv(movie))
      return r < 0 ? r : count_picture_start_codes(movie_stream_read, movie, count);
  }
  // DUV video: its header counts its frames.
  VideoSource* opened = nullptr;
  // Naming 4:2:0 keeps take_duv from searching for the chroma format, which the count does not
  // need.
  r = video_source_open(path, stream, VIDEO_CHROMA_420, &opened);
  const VideoSourcePtr source(opened);
  if (r == 0)
    *count = source->frame_count;
  return r;
}

void video_source_close(VideoSource* source) { record_free(source); }
