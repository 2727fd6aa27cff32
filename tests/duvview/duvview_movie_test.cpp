// duvview on movies and MPEG video: a movie muxed by kelmux from a DUV
// conversion, an MPEG video stream and two sound streams (ADPCM and PCM of
// one WAV) gives back each stream as its own decoder does: DUV pictures
// identical to duvview of the DUV file, MPEG pictures within 50 dB of
// ffmpeg's decode, sound identical to Wavory's decode of the ADS file and,
// for PCM, to the WAV's own samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/guarded_run.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const char* const kDuvSource = "intra_176x144.m2v";
const char* const kMpegSource = "duvview_slices.m2v";
const char* const kWavSource = "sine_48k_stereo.wav";

struct Stream {
  std::uint32_t stream_id;
  std::uint32_t sub_stream_id;
  bool is_duv() const { return stream_id == 0xBD && (sub_stream_id >> 16) == 0xFFC0; }
  bool is_video() const { return is_duv() || (stream_id & 0xF0) == 0xE0; }
  bool is_adpcm() const { return stream_id == 0xBD && (sub_stream_id >> 16) == 0xFFA1; }
  bool is_pcm() const { return stream_id == 0xBD && (sub_stream_id >> 16) == 0xFFA0; }
};

ProcessResult duvview(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{DUVVIEW_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, cwd);
}

// The streams of a program stream in the order kelmux's report lists them
// (the order of their first packets).
std::vector<Stream> report_streams(const std::string& zms, const std::string& cwd) {
  ProcessResult r = run_kelmux({"i", zms}, cwd);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Stream> streams;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "stream id : 0x%x", &value) == 1)
      streams.push_back({value, 0});
    else if (std::sscanf(line.c_str(), "sub stream id : 0x%x", &value) == 1 && !streams.empty())
      streams.back().sub_stream_id = value;
  }
  return streams;
}

// The bytes of a WAV file's data chunk.
Bytes wav_data(const std::string& path) {
  const Bytes wav = read_bytes(path);
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const std::uint32_t size = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 |
                               static_cast<std::uint32_t>(wav[at + 7]) << 24;
    if (std::memcmp(wav.data() + at, "data", 4) == 0)
      return Bytes(wav.begin() + static_cast<std::ptrdiff_t>(at + 8),
                   wav.begin() + static_cast<std::ptrdiff_t>(std::min(wav.size(), at + 8 + size)));
    at += 8 + size + (size & 1);
  }
  ADD_FAILURE() << "no data chunk in " << path;
  return {};
}

// ffmpeg's raw planar decoding of a video file.
Bytes ffmpeg_raw(const std::string& path, const std::string& folder) {
  const std::string raw = folder + "/raw.yuv";
  ProcessResult r = run_process({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                 "-threads", "1", "-i", path, "-fps_mode", "passthrough", "-f",
                                 "rawvideo", "-pix_fmt", "yuv420p", raw});
  EXPECT_EQ(r.status, 0) << r.err;
  return read_bytes(raw);
}

double psnr(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  return sum == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// The frame rate ffprobe reads from a video file ("25/1").
std::string probe_rate(const std::string& path) {
  ProcessResult r = run_process({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                 "-show_entries", "stream=r_frame_rate", "-of", "csv=p=0", path});
  return r.out.substr(0, r.out.find_first_of(",\n"));
}

std::string first_line(const Bytes& bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), '\n');
  return std::string(bytes.begin(), end);
}

Bytes after_first_line(const Bytes& bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), '\n');
  return Bytes(end, bytes.end());
}

// The movie: DUV at a byte rate that makes 30000/1001 frames per second,
// ADPCM, MPEG video and PCM.
struct Movie {
  ScratchDir dir;
  std::vector<Stream> streams;
  std::uint64_t duv_frames = 0;
};
std::unique_ptr<Movie> g_movie; // while the suite runs

class DuvviewMovie : public testing::Test {
protected:
  static void SetUpTestSuite() {
    g_movie = std::make_unique<Movie>();
    const ScratchDir& dir = g_movie->dir;
    const std::string wav = media_path(kWavSource);
    ASSERT_EQ(run_kelmux({"c", media_path(kDuvSource), "v.duv"}, dir.path()).status, 0);
    ASSERT_EQ(run_kelmux({"e", wav, "pcm.ads"}, dir.path()).status, 0);
    ASSERT_EQ(run_kelmux({"e", "-a", wav, "adpcm.ads"}, dir.path()).status, 0);
    ProcessResult view = duvview({"v.duv", "v.y4m"}, dir.path());
    ASSERT_EQ(view.status, 0) << view.err;
    ASSERT_EQ(std::sscanf(view.out.c_str(), "v.duv: %lu frames", &g_movie->duv_frames), 1);
    const std::uint64_t duv_bytes = read_bytes(dir.file("v.duv")).size();
    const std::uint64_t rate = duv_bytes * 30000 / (1001 * g_movie->duv_frames);
    std::ostringstream mux;
    mux << "zms\nstream duv:0\n input \"v.duv\"\n rate " << rate << "\nend\n"
        << "stream adpcm:1\n input \"adpcm.ads\"\nend\n"
        << "stream video:0\n input \"" << media_path(kMpegSource) << "\"\nend\n"
        << "stream pcm:0\n input \"pcm.ads\"\nend\nend\n";
    write_text(dir.file("movie.mux"), mux.str());
    ProcessResult m = run_kelmux({"m", "movie.mux", "movie.zms"}, dir.path());
    ASSERT_EQ(m.status, 0) << m.err;
    g_movie->streams = report_streams("movie.zms", dir.path());
  }
  static void TearDownTestSuite() { g_movie.reset(); }

  // The movie's streams of one kind, in order of first appearance.
  template <class Kind> static std::vector<Stream> of_kind(Kind kind) {
    std::vector<Stream> out;
    for (const Stream& s : g_movie->streams)
      if ((s.*kind)())
        out.push_back(s);
    return out;
  }
};

TEST_F(DuvviewMovie, EveryVideoStreamDecodesAsItsOwnDecoderDoes) {
  const ScratchDir& dir = g_movie->dir;
  const std::vector<Stream> video = of_kind(&Stream::is_video);
  ASSERT_EQ(video.size(), 2u);
  for (std::size_t n = 0; n < video.size(); ++n) {
    SCOPED_TRACE("video stream " + std::to_string(n));
    ScratchDir out;
    ProcessResult r =
        duvview({"--video", std::to_string(n), dir.file("movie.zms"), "out.y4m"}, out.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes ours = read_bytes(out.file("out.y4m"));
    if (video[n].is_duv()) {
      const Bytes reference = read_bytes(dir.file("v.y4m"));
      EXPECT_EQ(after_first_line(ours), after_first_line(reference));
      EXPECT_NE(first_line(ours).find(" F30000:1001 "), std::string::npos) << first_line(ours);
    } else {
      const Bytes reference = ffmpeg_raw(media_path(kMpegSource), out.path());
      const Bytes decoded = ffmpeg_raw(out.file("out.y4m"), out.path());
      ASSERT_GT(reference.size(), 0u);
      ASSERT_EQ(decoded.size(), reference.size());
      EXPECT_GE(psnr(decoded, reference), 50.0);
      std::string rate = probe_rate(media_path(kMpegSource));
      ASSERT_NE(rate.find('/'), std::string::npos) << rate;
      rate[rate.find('/')] = ':';
      EXPECT_NE(first_line(ours).find(" F" + rate + " "), std::string::npos) << first_line(ours);
    }
  }
}

TEST_F(DuvviewMovie, FirstVideoStreamIsTheDefaultAndFramesComeAsPng) {
  const ScratchDir& dir = g_movie->dir;
  const bool duv_first = of_kind(&Stream::is_video)[0].is_duv();
  ScratchDir out;
  const std::string last = std::to_string(g_movie->duv_frames - 1);
  const std::string video = duv_first ? "0" : "1";
  ASSERT_EQ(
      duvview({"--frame", last, "--video", video, dir.file("movie.zms"), "movie.png"}, out.path())
          .status,
      0);
  ASSERT_EQ(duvview({"--frame", last, dir.file("v.duv"), "file.png"}, out.path()).status, 0);
  EXPECT_EQ(read_bytes(out.file("movie.png")), read_bytes(out.file("file.png")));
  ASSERT_EQ(duvview({dir.file("movie.zms"), "default.y4m"}, out.path()).status, 0);
  ASSERT_EQ(duvview({"--video", "0", dir.file("movie.zms"), "zero.y4m"}, out.path()).status, 0);
  EXPECT_EQ(read_bytes(out.file("default.y4m")), read_bytes(out.file("zero.y4m")));
}

// A movie cut short inside its DUV stream is refused on the movie, and so is
// one whose DUV stream runs on past the size its header gives (the DUV file
// of the same bytes is refused too); nothing is written.
TEST_F(DuvviewMovie, DuvStreamOfTheWrongLengthIsRefused) {
  const std::vector<Stream> video = of_kind(&Stream::is_video);
  const std::size_t duv = video[0].is_duv() ? 0 : 1;
  ASSERT_TRUE(video[duv].is_duv());
  ScratchDir out;
  Bytes movie = read_bytes(g_movie->dir.file("movie.zms"));
  movie.resize(movie.size() / 8);
  write_bytes(out.file("cut.zms"), movie);
  // The DUV file again with its closing sequence end code repeated.
  Bytes longer = read_bytes(g_movie->dir.file("v.duv"));
  const Bytes end_code(longer.end() - 4, longer.end());
  longer.insert(longer.end(), end_code.begin(), end_code.end());
  write_bytes(out.file("longer.duv"), longer);
  write_text(out.file("longer.mux"),
             "zms\nstream duv:0\n input \"longer.duv\"\n rate 30000\nend\nend\n");
  ASSERT_EQ(run_kelmux({"m", "longer.mux", "longer.zms"}, out.path()).status, 0);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--video", std::to_string(duv), "cut.zms"}, "file name: cut.zms\n"},
      {{"longer.zms"}, "the stream ends where its header's size does not\nfile name: longer.zms\n"},
      {{"longer.duv"}, "size does not match the file length\nfile name: longer.duv\n"}};
  for (const auto& [args, err] : cases) {
    std::vector<std::string> all = args;
    all.push_back("out.y4m");
    ProcessResult r = duvview(all, out.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(err + "invalid DUV streaming file\n"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(out.file("out.y4m")));
  }
}

TEST_F(DuvviewMovie, SoundStreamsMatchWavoryAndTheirSource) {
  const ScratchDir& dir = g_movie->dir;
  std::vector<Stream> sound;
  for (const Stream& s : g_movie->streams)
    if (s.is_adpcm() || s.is_pcm())
      sound.push_back(s);
  ASSERT_EQ(sound.size(), 2u);
  const Bytes source = wav_data(media_path(kWavSource));
  for (std::size_t n = 0; n < sound.size(); ++n) {
    SCOPED_TRACE("sound stream " + std::to_string(n));
    ScratchDir out;
    ProcessResult r =
        duvview({"--sound", std::to_string(n), dir.file("movie.zms"), "out.wav"}, out.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ads = dir.file(sound[n].is_adpcm() ? "adpcm.ads" : "pcm.ads");
    ProcessResult w = run_process({WAVORY_BIN, "/OTWAVU", ads, "wavory.wav"}, out.path(),
                                  {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + out.path(),
                                   "XDG_RUNTIME_DIR=" + out.path()});
    ASSERT_EQ(w.status, 0) << w.err;
    const Bytes ours = wav_data(out.file("out.wav"));
    EXPECT_EQ(ours, wav_data(out.file("wavory.wav")));
    // ffprobe reads our header: the stream's own rate and channels.
    ProcessResult probe =
        run_process({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels",
                     "-of", "csv=p=0", out.file("out.wav")});
    EXPECT_EQ(probe.out, "48000,2\n");
    if (sound[n].is_pcm()) {
      // The source's samples, then the zeros that fill the last interleave unit.
      ASSERT_GE(ours.size(), source.size());
      EXPECT_TRUE(std::equal(source.begin(), source.end(), ours.begin()));
      EXPECT_TRUE(std::all_of(ours.begin() + static_cast<std::ptrdiff_t>(source.size()), ours.end(),
                              [](std::uint8_t b) { return b == 0; }));
      EXPECT_LT(ours.size() - source.size(), 2u * 2 * 512);
    }
  }
}

// The last line of a program's error text: the message of its result code.
std::string last_line(std::string text) {
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

TEST(DuvviewMpeg, NonIntraStreamIsRefusedWithTheConvertersMessage) {
  for (const char* media : {"duv_p_picture.m2v", "mpeg2_320x240_bframes.m2v"}) {
    SCOPED_TRACE(media);
    ScratchDir dir;
    ProcessResult convert = run_kelmux({"c", media_path(media), "out.duv"}, dir.path());
    ProcessResult view = duvview({media_path(media), "out.y4m"}, dir.path());
    EXPECT_NE(convert.status, 0);
    EXPECT_EQ(view.status, 1);
    EXPECT_FALSE(last_line(convert.err).empty());
    EXPECT_EQ(last_line(view.err), last_line(convert.err));
    EXPECT_NE(view.err.find("file name: " + media_path(media)), std::string::npos) << view.err;
    EXPECT_FALSE(file_exists(dir.file("out.y4m")));
  }
}

// A movie of one intra-only MPEG video stream of the given length, as
// ffmpeg and kelmux make them.
std::string intra_movie(const ScratchDir& dir, const std::string& name, int frames) {
  ProcessResult f = run_process({"ffmpeg",     "-hide_banner",
                                 "-loglevel",  "error",
                                 "-nostdin",   "-y",
                                 "-f",         "lavfi",
                                 "-i",         "testsrc2=size=352x288:rate=25",
                                 "-frames:v",  std::to_string(frames),
                                 "-g",         "1",
                                 "-bf",        "0",
                                 "-c:v",       "mpeg2video",
                                 "-f",         "mpeg2video",
                                 name + ".m2v"},
                                dir.path());
  EXPECT_EQ(f.status, 0) << f.err;
  write_text(dir.file(name + ".mux"),
             "zms\nstream video:0\n input \"" + name + ".m2v\"\nend\nend\n");
  ProcessResult r = run_kelmux({"m", name + ".mux", name + ".zms"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.file(name + ".zms");
}

TEST(DuvviewMovieMemory, LongMovieTakesTheMemoryOfAShortOne) {
  ScratchDir dir;
  const std::string short_movie = intra_movie(dir, "short", 10);
  const std::string long_movie = intra_movie(dir, "long", 400);
  GuardedRun a = run_guarded(DUVVIEW_BIN, {short_movie, "/dev/null"}, dir.path());
  GuardedRun b = run_guarded(DUVVIEW_BIN, {long_movie, "/dev/null"}, dir.path());
  ASSERT_EQ(a.result.status, 0) << a.result.err;
  ASSERT_EQ(b.result.status, 0) << b.result.err;
  EXPECT_GT(b.seconds, a.seconds); // the long one was decoded to its end
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer keeps freed memory a while
  EXPECT_LT(b.peak_kib, a.peak_kib + 1024) << a.peak_kib << " KiB for the short movie";
#endif
}

// Sequences of two picture sizes joined: the pictures of one stream share
// one size, so the second sequence is refused where it starts.
TEST(DuvviewMpeg, SequenceOfAnotherSizeIsRefused) {
  ScratchDir dir;
  const std::string media = media_path("duv_joined_sizes.m2v");
  ProcessResult view = duvview({media, "out.y4m"}, dir.path());
  EXPECT_EQ(view.status, 1);
  EXPECT_NE(
      view.err.find(": a sequence of another picture size (176x144)\nfile name: " + media + "\n"),
      std::string::npos)
      << view.err;
  EXPECT_FALSE(file_exists(dir.file("out.y4m")));
}

// The movie's sound stream is opened before the output: asking for one the
// movie does not hold leaves an existing output as it was.
TEST_F(DuvviewMovie, MissingSoundStreamLeavesAnExistingOutputAlone) {
  ScratchDir out;
  write_text(out.file("old.wav"), "an earlier output");
  ProcessResult r =
      duvview({"--sound", "7", g_movie->dir.file("movie.zms"), "old.wav"}, out.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_text(out.file("old.wav")), "an earlier output");
}

struct Refusal {
  const char* name;
  std::vector<std::string> args; // the movie is the next to last, the output the last
  const char* err;
};

class DuvviewMovieRefusal : public DuvviewMovie, public testing::WithParamInterface<Refusal> {};

TEST_P(DuvviewMovieRefusal, IsReportedWithoutOutput) {
  const Refusal& c = GetParam();
  ScratchDir out;
  std::vector<std::string> args = c.args;
  for (std::string& a : args)
    if (a == "MOVIE")
      a = g_movie->dir.file("movie.zms");
  GuardedRun run = run_guarded(DUVVIEW_BIN, args, out.path());
  EXPECT_EQ(run.result.status, 1);
  EXPECT_NE(run.result.err.find(c.err), std::string::npos) << run.result.err;
  EXPECT_TRUE(out.list().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuvviewMovieRefusal,
    testing::Values(
        Refusal{"no_such_video", {"--video", "2", "MOVIE", "o.y4m"}, "holds no video stream 2"},
        Refusal{"no_such_sound",
                {"--sound", "2", "MOVIE", "o.wav"},
                "sound stream 2 does not exist: the movie holds 2 sound streams"},
        Refusal{"frame_beyond", {"--frame", "99", "--video", "1", "MOVIE", "o.png"}, "frame 99"},
        Refusal{"sound_with_frame",
                {"--sound", "0", "--frame", "1", "MOVIE", "o.wav"},
                "--sound goes with no video option"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
