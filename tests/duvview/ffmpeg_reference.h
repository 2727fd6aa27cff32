// ffmpeg as the judge of decoded pictures: its decoding of a video file into
// raw planar frames, the picture size ffprobe reads, and the PSNR of each
// plane of each frame between two such decodings.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

// ffmpeg's decoding of a video file (MPEG or Y4M) into raw planar frames.
inline Bytes ffmpeg_decode(const std::string& path, bool chroma_422, const std::string& folder) {
  const std::string raw = folder + "/decoded.yuv";
  ProcessResult r = run_process({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                 "-threads", "1", "-i", path, "-fps_mode", "passthrough", "-f",
                                 "rawvideo", "-pix_fmt", chroma_422 ? "yuv422p" : "yuv420p", raw});
  EXPECT_EQ(r.status, 0) << r.err;
  return read_bytes(raw);
}

// The picture size that ffprobe reads from a stream.
inline std::pair<int, int> probe_size(const std::string& path) {
  ProcessResult r = run_process({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                 "-show_entries", "stream=width,height", "-of", "csv=p=0", path});
  int w = 0;
  int h = 0;
  EXPECT_EQ(std::sscanf(r.out.c_str(), "%d,%d", &w, &h), 2) << r.out << r.err;
  return {w, h};
}

inline double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  return sum == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 * n / sum);
}

// The frames of two decodings of the same source, compared plane by plane.
struct DecodedPair {
  Bytes reference;
  Bytes ours;
  std::size_t luma = 0;
  std::size_t chroma = 0;
  std::size_t frame_size() const { return luma + 2 * chroma; }
  std::size_t frames() const { return frame_size() == 0 ? 0 : reference.size() / frame_size(); }
};

// ffmpeg's decodings of source and of duvview's Y4M output of it.
inline DecodedPair decode_both(const std::string& source, const std::string& y4m, bool chroma_422,
                               const std::string& folder) {
  DecodedPair d;
  d.reference = ffmpeg_decode(source, chroma_422, folder);
  d.ours = ffmpeg_decode(y4m, chroma_422, folder);
  const auto [width, height] = probe_size(source);
  d.luma = static_cast<std::size_t>(width) * height;
  d.chroma = chroma_422 ? d.luma / 2 : d.luma / 4;
  return d;
}

// Expects every plane of every frame at least `least` dB from the reference.
inline void expect_planes_match(const DecodedPair& d, double least) {
  ASSERT_GT(d.reference.size(), 0u);
  ASSERT_EQ(d.reference.size() % d.frame_size(), 0u);
  ASSERT_EQ(d.ours.size(), d.reference.size());
  const std::size_t planes[3][2] = {{0, d.luma}, {d.luma, d.chroma}, {d.luma + d.chroma, d.chroma}};
  for (std::size_t f = 0; f < d.frames(); ++f)
    for (int p = 0; p < 3; ++p) {
      const std::size_t at = f * d.frame_size() + planes[p][0];
      EXPECT_GE(psnr(d.ours.data() + at, d.reference.data() + at, planes[p][1]), least)
          << "frame " << f << " plane " << p;
    }
}
