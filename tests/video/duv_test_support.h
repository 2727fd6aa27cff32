// Helpers of the DUV converter tests: feeding a transcoder in pieces, and
// what ffprobe says about a video file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "engine/video/duv_transcoder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

// The outcome of one transcoding: result, header and the body the sink got.
struct Transcoded {
  EngineResult result = 0;
  DuvHeaderBytes header{};
  Bytes body;
  bool pieces_whole = true; // every piece but the last was 1,024 bytes
};

inline EngineResult collect_piece(void* user, const std::uint8_t* bytes, std::uint32_t count) {
  auto* out = static_cast<Transcoded*>(user);
  if (!out->body.empty() && out->body.size() % 1024 != 0)
    out->pieces_whole = false; // a short piece was not the last
  if (count > 1024)
    out->pieces_whole = false;
  out->body.insert(out->body.end(), bytes, bytes + count);
  return 0;
}

// Feeds input in pieces of the given size, then finishes (unless a feed failed).
inline Transcoded transcode(const Bytes& input, std::size_t piece) {
  Transcoded out;
  DuvTranscoder* t = nullptr;
  out.result = duv_transcoder_create(collect_piece, &out, &t);
  if (out.result < 0)
    return out;
  for (std::size_t at = 0; at < input.size() && out.result >= 0; at += piece) {
    const std::size_t n = std::min(piece, input.size() - at);
    out.result = duv_transcoder_feed(t, input.data() + at, static_cast<std::uint32_t>(n));
  }
  if (out.result >= 0)
    out.result = duv_transcoder_finish(t, &out.header);
  duv_transcoder_destroy(t);
  return out;
}

// One value ffprobe reports for the first video stream (e.g. "nb_read_frames").
inline std::string ffprobe_value(const std::string& path, const std::string& entry) {
  const ProcessResult p = run_process({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                       "-count_frames", "-show_entries", "stream=" + entry, "-of",
                                       "default=nokey=1:noprint_wrappers=1", path});
  EXPECT_EQ(p.status, 0) << p.err;
  std::string value = p.out;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
    value.pop_back();
  return value;
}

// Number of times the 4 bytes occur in data.
inline std::size_t count_code(const Bytes& data, std::uint32_t code) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 4 <= data.size(); ++i)
    if (load_be32(data.data() + i) == code)
      ++n;
  return n;
}
