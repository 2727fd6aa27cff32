/*
 * Pulls one video stream out of a movie by stepping a ZMS reader whose packet callback fills a
 * byte queue. Opening steps the reader until the callback has picked the wanted stream and seen
 * its second packet; reading then steps it only when the queue runs dry. The callback and the read
 * loop share the MovieStream record, which the reader gets as its user pointer.
 */
#include "engine/movie_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/ps_syntax.h"
#include "engine/video/mpeg_video_check.h"

namespace {

bool is_duv(std::uint32_t stream_id, std::uint32_t sub_stream_id) {
  return stream_id == STREAM_PRIVATE_1 && (sub_stream_id & SUBSTREAM_KIND_MASK) == SUBSTREAM_DUV;
}

EngineResult on_pack(void*, const PackHeader*) { return 0; }

// The wanted stream's packets join the pending bytes; other video streams
// are only counted at their first packet.
EngineResult on_pes(void* user, const PesHeader* header, const std::uint8_t* payload,
                    std::uint32_t length) {
  MovieStream& s = *static_cast<MovieStream*>(user);
  // Zeroed outside private stream 1, so packets of one MPEG stream give the same key whatever the
  // header's sub-stream field holds.
  const std::uint32_t sub = header->stream_id == STREAM_PRIVATE_1 ? header->sub_stream_id : 0;
  if (!s.found) {
    if (!is_video_stream_id(header->stream_id) && !is_duv(header->stream_id, sub))
      return 0;
    const std::uint64_t key = (std::uint64_t{header->stream_id} << 32) | sub;
    // A stream already passed over must not raise the count again with its later packets.
    if (std::find(s.met_keys.begin(), s.met_keys.end(), key) != s.met_keys.end())
      return 0;
    // With wanted 1, the first stream compares 0 and is remembered, and the second distinct one
    // compares 1 and is taken.
    if (s.met++ != s.wanted)
      return guard_allocation([&] {
        s.met_keys.push_back(key);
        return 0;
      });
    s.found = 1;
    s.stream_id = header->stream_id;
    s.sub_stream_id = sub;
  } else if (header->stream_id != s.stream_id || sub != s.sub_stream_id) {
    return 0;
  }
  if (s.packets < 2) {
    s.first_lengths[s.packets] = length;
    // Flag values 2 (PTS) and 3 (PTS and DTS) both carry a PTS.
    s.has_pts[s.packets] = header->pts_dts_flags >= 2;
    s.first_pts[s.packets] = (std::uint64_t{header->pts_high} << 32) | header->pts_low;
  }
  ++s.packets;
  return s.pending.append(payload, length);
}

// Reads on until the condition holds or the program stream ends.
template <class Done> EngineResult read_until(MovieStream& s, Done done) {
  while (!s.finished && !done()) {
    int finished = 0;
    EngineResult r = zms_reader_step(s.reader.get(), &finished);
    if (finished) {
      s.finished = 1;
      s.run_result = r;
    }
    if (r < 0)
      return r;
  }
  return 0;
}

} // namespace

EngineResult movie_stream_open(const char* path, std::int32_t number, MovieStream** out) {
  *out = nullptr;
  MovieStreamPtr s(record_new<MovieStream>());
  if (s == nullptr)
    return ERR_OUT_OF_MEMORY;
  s->wanted = number;
  ZmsReaderConfig config{sizeof(ZmsReaderConfig), s.get(), on_pes, on_pack};
  ZmsReader* reader = nullptr;
  EngineResult r = zms_reader_open(&config, path, &reader);
  // Owned before the result is checked, so the early returns below also close it.
  s->reader.reset(reader);
  if (r < 0)
    return r;
  if (r = read_until(*s, [&] { return s->found != 0; }); r < 0)
    return r;
  if (!s->found)
    return ERR_INVALID_VIDEO_STREAM;
  // Once the stream is found, the callback no longer looks at the keys.
  s->met_keys = {};
  if (r = read_until(*s, [&] { return s->packets >= 2; }); r < 0)
    return r;
  *out = s.release();
  return 0;
}

bool movie_stream_is_duv(const MovieStream* stream) {
  return is_duv(stream->stream_id, stream->sub_stream_id);
}

EngineResult movie_stream_read(void* user, std::uint8_t* buffer, std::size_t size,
                               std::size_t* count) {
  MovieStream& s = *static_cast<MovieStream*>(user);
  return byte_queue_read(s.pending, buffer, size, count, [&]() -> EngineResult {
    if (s.finished)
      return 1;
    return read_until(s, [&] { return !s.pending.empty(); });
  });
}

RateFraction movie_stream_duv_frame_rate(const MovieStream* stream, std::uint32_t frame_count,
                                         std::uint64_t total_bytes) {
  const MovieStream& s = *stream;
  // Rising stamps keep the unsigned difference below from wrapping or being zero.
  if (s.packets < 2 || !s.has_pts[0] || !s.has_pts[1] || s.first_pts[1] <= s.first_pts[0] ||
      total_bytes == 0)
    return {0, 0};
  // Bytes per second from the first packet, then frames per second.
  const double byte_rate =
      s.first_lengths[0] * 90000.0 / static_cast<double>(s.first_pts[1] - s.first_pts[0]);
  // For example, 2000 bytes over 3600 ticks give 50000 bytes per second; 600 frames in 1000000
  // bytes then give 30.
  const double rate = frame_count * byte_rate / static_cast<double>(total_bytes);
  return nearest_frame_rate(rate);
}

void movie_stream_close(MovieStream* stream) { record_free(stream); }
