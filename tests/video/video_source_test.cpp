// Video inputs without decoding every picture: the pictures of MPEG video
// are counted from their start codes as ffprobe counts them (streams as
// ffmpeg and GStreamer write them, one the file ends inside, movies), and a
// move to picture k that passes over the pictures before it lands on the
// picture duvview writes at place k of its YUV4MPEG2 output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/error_text.h"
#include "engine/failure_note.h"
#include "engine/video/video_source.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/video/duv_test_support.h"

namespace {

// The pictures of a YUV4MPEG2 file, each its planes one after another.
struct Y4m {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Bytes> pictures;
};

Y4m read_y4m(const std::string& path) {
  const Bytes bytes = read_bytes(path);
  Y4m y;
  const std::string text(bytes.begin(), bytes.end());
  std::size_t at = text.find('\n');
  if (at == std::string::npos ||
      std::sscanf(text.c_str(), "YUV4MPEG2 W%u H%u", &y.width, &y.height) != 2)
    return y;
  const bool chroma_422 = text.substr(0, at).find(" C422") != std::string::npos;
  const std::size_t size =
      std::size_t{y.width} * y.height + (y.width / 2) * (chroma_422 ? y.height : y.height / 2) * 2;
  for (++at; at + 6 + size <= bytes.size(); at += 6 + size)
    y.pictures.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 6),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + 6 + size));
  return y;
}

// The picture's planes without the coded rows below the picture.
Bytes visible_planes(const DuvPicture& p) {
  Bytes out(p.planes[0].begin(),
            p.planes[0].begin() + static_cast<std::ptrdiff_t>(std::size_t{p.width} * p.height));
  for (int i = 1; i < 3; ++i)
    out.insert(out.end(), p.planes[i].begin(),
               p.planes[i].begin() +
                   static_cast<std::ptrdiff_t>(std::size_t{p.chroma_width} * p.chroma_height));
  return out;
}

// A movie by kelmux of one MPEG video stream (video stream 0) and the DUV
// conversion of intra_176x144.m2v (video stream 1).
std::string make_movie(const ScratchDir& dir, const std::string& mpeg) {
  if (run_kelmux({"c", "-o", media_path("intra_176x144.m2v"), "v.duv"}, dir.path()).status != 0)
    return {};
  write_text(dir.file("movie.mux"), "zms\nstream video:0\n input \"" + mpeg +
                                        "\"\nend\nstream duv:0\n input \"v.duv\"\n rate 100000\n"
                                        "end\nend\n");
  if (run_kelmux({"m", "-o", "movie.mux", "movie.zms"}, dir.path()).status != 0)
    return {};
  return dir.file("movie.zms");
}

std::int64_t counted(const std::string& path, std::int32_t stream = 0) {
  std::int64_t count = -1;
  const EngineResult r = video_source_count_pictures(path.c_str(), stream, &count);
  EXPECT_EQ(r, 0) << error_text_take();
  return count;
}

class PictureCount : public testing::TestWithParam<const char*> {};

TEST_P(PictureCount, IsFfprobesCount) {
  const std::string path = media_path(GetParam());
  EXPECT_EQ(std::to_string(counted(path)), ffprobe_value(path, "nb_read_frames"));
}
INSTANTIATE_TEST_SUITE_P(Streams, PictureCount,
                         testing::Values("intra_176x144.m2v", "preview_64x48_3s.m2v",
                                         "duv_m1_cbr.m2v", "duv_m2_422_dc9.m2v",
                                         "duv_m2_interlaced.m2v", "duv_joined_same.m2v",
                                         "duvview_joined_matrices.m2v", "mpeg2_720x576_intra.m2v",
                                         "written_gst_matrix_0.m2v", "mpeg2_320x240_bframes.m2v"),
                         [](const auto& info) { return media_test_name(info.param); });

// A stream that ends inside its last picture: that picture counts, as for
// ffprobe, and reading it fails with the decoder's account of the cut.
TEST(PictureCount, CountsAPictureTheStreamEndsInside) {
  ScratchDir dir;
  Bytes stream = read_bytes(media_path("intra_176x144.m2v"));
  stream.resize(stream.size() * 6 / 10 + 100); // inside the seventh of ten pictures
  write_bytes(dir.file("cut.m2v"), stream);
  const std::int64_t count = counted(dir.file("cut.m2v"));
  EXPECT_EQ(std::to_string(count), ffprobe_value(dir.file("cut.m2v"), "nb_read_frames"));
  VideoSource* opened = nullptr;
  ASSERT_EQ(video_source_open(dir.file("cut.m2v").c_str(), 0, VIDEO_CHROMA_FIND_OUT, &opened), 0);
  const VideoSourcePtr source(opened);
  std::uint32_t passed = 0;
  ASSERT_EQ(video_source_skip(opened, static_cast<std::uint32_t>(count - 1), &passed), 0);
  EXPECT_EQ(passed, count - 1);
  DuvPicture picture{};
  EXPECT_EQ(video_source_read(opened, &picture), ERR_INVALID_DATA_FILE);
  const char* cause = noted_failure_cause(ERR_INVALID_DATA_FILE);
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(std::string(cause), "the input ends inside picture " + std::to_string(count));
  forget_failure_notes();
}

// A movie's MPEG video is counted as ffprobe counts it in the movie, its DUV
// video by its header.
TEST(PictureCount, MovieStreamsAreCounted) {
  ScratchDir dir;
  const std::string movie = make_movie(dir, media_path("duv_m2_vlc1_alt.m2v"));
  ASSERT_FALSE(movie.empty());
  EXPECT_EQ(std::to_string(counted(movie, 0)), ffprobe_value(movie, "nb_read_frames"));
  EXPECT_EQ(counted(movie, 1), 10); // intra_176x144.m2v
  std::int64_t count = 0;
  EXPECT_EQ(video_source_count_pictures(movie.c_str(), 2, &count), ERR_INVALID_VIDEO_STREAM);
  error_text_clear();
}

// Picture k reached by passing over the k before it is duvview's picture k,
// for MPEG video (MPEG-1, MPEG-2 4:2:0 and 4:2:2, matrices that change
// between sequences, GStreamer's matrices), a DUV file and a movie's MPEG
// and DUV video.
struct SeekCase {
  const char* name;
  std::string (*input)(const ScratchDir& dir);
  std::int32_t stream;
};

class SeekLands : public testing::TestWithParam<SeekCase> {};

TEST_P(SeekLands, OnDuvviewsPicture) {
  const SeekCase& c = GetParam();
  ScratchDir dir;
  const std::string input = c.input(dir);
  ASSERT_FALSE(input.empty());
  std::vector<std::string> args{DUVVIEW_BIN};
  if (input.ends_with(".zms"))
    args.insert(args.end(), {"--video", std::to_string(c.stream)});
  args.insert(args.end(), {input, dir.file("all.y4m")});
  const ProcessResult view = run_process(args);
  ASSERT_EQ(view.status, 0) << view.err;
  const Y4m all = read_y4m(dir.file("all.y4m"));
  const int n = static_cast<int>(all.pictures.size());
  ASSERT_GE(n, 3);
  EXPECT_EQ(counted(input, c.stream), n);
  for (const int k : {n - 1, 0, n / 2, 1}) {
    VideoSource* opened = nullptr;
    ASSERT_EQ(video_source_open(input.c_str(), c.stream, VIDEO_CHROMA_FIND_OUT, &opened), 0);
    const VideoSourcePtr source(opened);
    // In two runs: the second begins inside what the first has read ahead.
    for (const int run : {k / 2, k - k / 2}) {
      std::uint32_t passed = 0;
      ASSERT_EQ(video_source_skip(opened, static_cast<std::uint32_t>(run), &passed), 0);
      EXPECT_EQ(passed, static_cast<std::uint32_t>(run));
    }
    DuvPicture picture{};
    ASSERT_EQ(video_source_read(opened, &picture), 0) << error_text_take();
    EXPECT_TRUE(visible_planes(picture) == all.pictures[static_cast<std::size_t>(k)])
        << "picture " << k;
  }
}

std::string media_input(const char* name) { return media_path(name); }

const SeekCase kSeekCases[] = {
    {"mpeg", [](const ScratchDir&) { return media_input("intra_176x144.m2v"); }, 0},
    {"mpeg_joined_matrices",
     [](const ScratchDir&) { return media_input("duvview_joined_matrices.m2v"); }, 0},
    {"mpeg_422", [](const ScratchDir&) { return media_input("duv_m2_422_dc9.m2v"); }, 0},
    {"mpeg1", [](const ScratchDir&) { return media_input("duv_m1_cbr.m2v"); }, 0},
    {"mpeg_720x576", [](const ScratchDir&) { return media_input("mpeg2_720x576_intra.m2v"); }, 0},
    {"gstreamer_matrix", [](const ScratchDir&) { return media_input("written_gst_matrix_1.m2v"); },
     0},
    {"duv",
     [](const ScratchDir& dir) {
       const ProcessResult r =
           run_kelmux({"c", "-o", media_path("intra_176x144.m2v"), "v.duv"}, dir.path());
       return r.status == 0 ? dir.file("v.duv") : std::string();
     },
     0},
    {"movie_mpeg",
     [](const ScratchDir& dir) { return make_movie(dir, media_path("duv_m2_nonlinear.m2v")); }, 0},
    {"movie_duv",
     [](const ScratchDir& dir) { return make_movie(dir, media_path("duv_m2_nonlinear.m2v")); }, 1},
};
INSTANTIATE_TEST_SUITE_P(Inputs, SeekLands, testing::ValuesIn(kSeekCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
