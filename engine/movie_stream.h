// Reading one video stream of a movie (a ZMS program stream) as the bytes of
// its elementary stream, pulled one PES packet at a time: memory stays a
// packet and the reader's window whatever the movie's length.
//
// A movie's video streams are counted from 0 in the order their first
// packet appears: MPEG video streams (stream ids 0xE0..0xEF) and DUV
// sub-streams of private stream 1 alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/byte_queue.h"
#include "engine/record.h"
#include "engine/result.h"
#include "engine/video/mpeg_video_check.h"
#include "engine/zms_reader.h"

struct MovieStream {
  RecordPtr<ZmsReader, zms_reader_close> reader;
  std::int32_t wanted;     // the video stream number asked for
  std::int32_t met;        // video streams met so far
  std::uint32_t stream_id; // of the wanted stream once met
  std::uint32_t sub_stream_id;
  int found;    // a packet of the wanted stream was seen
  int finished; // the program stream ended (or failed: run_result)
  EngineResult run_result;
  // Payload of the stream's packets not yet handed out, in arrival order.
  ByteQueue pending;
  // The first two packets: their payload lengths and presentation time
  // stamps (90 kHz; has_pts 0 when a packet carried none).
  std::uint32_t first_lengths[2];
  std::uint64_t first_pts[2];
  int has_pts[2];
  int packets;                         // packets of the stream seen so far
  std::vector<std::uint64_t> met_keys; // video streams met before the wanted one
};

// Opens the movie and reads on until the first packet of video stream
// number (0 for the first one met) has come, and the second one when there
// is one. ERR_INVALID_VIDEO_STREAM when the movie ends without that stream;
// file and syntax errors as the ZMS reader gives them.
EngineResult movie_stream_open(const char* path, std::int32_t number, MovieStream** out);
// Whether the stream is a DUV sub-stream (else MPEG video).
bool movie_stream_is_duv(const MovieStream* stream);
// Up to size bytes of the stream (fewer only at its end; a movie that ends
// without program end code ends the stream there). A DuvByteSource.
EngineResult movie_stream_read(void* stream, std::uint8_t* buffer, std::size_t size,
                               std::size_t* count);
// The frame rate of a DUV stream of frame_count frames in total_bytes bytes
// (its header's size + 8): its packets are stamped by its byte rate, which
// the first two packets' time stamps show (put through nearest_frame_rate);
// {0, 0} when the time stamps do not tell.
RateFraction movie_stream_duv_frame_rate(const MovieStream* stream, std::uint32_t frame_count,
                                         std::uint64_t total_bytes);
// Closes the movie and frees the record; null is allowed.
void movie_stream_close(MovieStream* stream);

using MovieStreamPtr = RecordPtr<MovieStream, movie_stream_close>;
