// Pictures from any video input the tools show: a DUV file, an MPEG video
// elementary stream, or one video stream of a movie (a DUV sub-stream or an
// MPEG video stream of a ZMS file), recognised by the file's first bytes.
// A file that is none of these is read as a DUV file (and refused as one).
#pragma once

#include <cstdint>

#include "engine/movie_stream.h"
#include "engine/record.h"
#include "engine/result.h"
#include "engine/video/duv_decoder.h"
#include "engine/video/mpeg_intra_decoder.h"
#include "engine/video/mpeg_video_check.h"

struct VideoSource {
  EngineFilePtr file;       // an MPEG video file
  MovieStreamPtr movie;     // the movie's stream
  MpegIntraDecoderPtr mpeg; // MPEG video, from the file or the movie
  DuvDecoderPtr duv;        // DUV video, from the file or the movie
  int is_movie;             // the input is a ZMS file
  std::uint32_t width;
  std::uint32_t height;
  int chroma_422;
  std::int64_t frame_count; // -1 when only the end of the stream tells
  RateFraction frame_rate;  // {0, 0} when the input does not tell
};

// The chroma format of DUV video, which does not record it: 4:2:0, 4:2:2,
// or found out from the first frame (duv_decoder_find_chroma).
enum : int { VIDEO_CHROMA_420 = 0, VIDEO_CHROMA_422 = 1, VIDEO_CHROMA_FIND_OUT = 2 };

// Opens path. stream is the movie's video stream number (0 for the first),
// ignored for other inputs; chroma_422 (a VIDEO_CHROMA value) is for DUV
// video. Results as the decoders and the movie reader
// give them (ERR_INVALID_VIDEO_STREAM for a movie without that stream).
EngineResult video_source_open(const char* path, std::int32_t stream, int chroma_422,
                               VideoSource** out);
// The next picture; RESULT_END_OF_FILE after the last.
EngineResult video_source_read(VideoSource* source, DuvPicture* picture);
// Passes over the next count pictures without reconstructing them; *passed
// says how many it passed. Results as read (RESULT_END_OF_FILE when the
// input ends first).
EngineResult video_source_skip(VideoSource* source, std::uint32_t count, std::uint32_t* passed);
// The pictures of path's video (stream as for open) without decoding them,
// from a reading of its own: a DUV header's frame count; for MPEG video its
// picture start codes, whose last may begin a picture the stream ends inside
// (reading that picture then fails). Results as open gives them.
EngineResult video_source_count_pictures(const char* path, std::int32_t stream,
                                         std::int64_t* count);
// Whether the input is a ZMS file (whose kind was read from its first bytes).
EngineResult video_input_is_movie(const char* path, int* is_movie);
// Frees the source and closes its files; null is allowed.
void video_source_close(VideoSource* source);

using VideoSourcePtr = RecordPtr<VideoSource, video_source_close>;
