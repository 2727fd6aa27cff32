// duvview: shows what a DUV file, an MPEG video file or a movie holds by
// decoding its video into a Y4M stream (every frame) or a PNG picture (one
// frame), or a movie's sound into a WAV file.
//
//   duvview [--422] [--video N] IN OUT.y4m
//   duvview [--422] [--video N] --frame K IN OUT.png
//   duvview --sound N IN.zms OUT.wav
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "console/duvview/png_writer.h"
#include "console/duvview/sound_output.h"
#include "console/duvview/y4m_writer.h"
#include "engine/error_text.h"
#include "engine/output_guard.h"
#include "engine/progress_sink.h"
#include "engine/record.h"
#include "engine/video/video_source.h"
#include "platform/replace_when_done.h"

// The engine's hooks: duvview shows no progress and writes errors to stderr.
void begin_phase(const char*) {}
void show_progress(std::uint32_t, std::uint32_t) {}
void end_phase() {}
// Tells the engine that no abort is wanted; stop signals are dealt with by the call in main
// instead.
EngineResult poll_abort() { return 0; }
int is_verbose() { return 0; }
void print_message(const char*) {}
void show_error(const char* text) {
  error_text_append_line(text);
  std::fputs(error_text_take().c_str(), stderr);
}

namespace {

constexpr const char* kUsage =
    "usage: duvview [--422] [--video N] IN OUT.y4m\n"
    "       duvview [--422] [--video N] --frame K IN OUT.png\n"
    "       duvview --sound N IN.zms OUT.wav\n"
    "Decodes the video of a DUV file, an intra-only MPEG video file or a movie\n"
    "(ZMS file): every frame into a YUV4MPEG2 stream, or frame K (counted from\n"
    "0) into a PNG picture; or a movie's sound stream into a 16-bit WAV file.\n"
    "  --422      DUV pictures are 4:2:2 (the default: as the first frame shows)\n"
    "  --video N  the movie's video stream N (counted from 0; the default is 0)\n"
    "  --frame K  write frame K as a PNG picture\n"
    "  --sound N  write the movie's sound stream N (counted from 0) as WAV\n"
    "  --help     show this text\n";

// What the command line asked for. Each number has a flag beside it, so an explicit 0 can be told
// from an option not given; files holds the input, then the output.
struct Settings {
  bool help = false;
  bool chroma_422 = false;
  bool png = false;
  std::uint32_t frame = 0;
  bool video_given = false;
  std::uint32_t video = 0;
  bool sound = false;
  std::uint32_t sound_stream = 0;
  std::vector<std::string> files;
};

bool parse_number(const char* text, std::uint32_t* value) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  // strtoul would also accept leading spaces and a sign, hence the test of the first character,
  // which refuses an empty text as well. "12x" fails because end stops at the x.
  if (*text < '0' || *text > '9' || *end != '\0' || v > 0xFFFFFFFFul)
    return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

// An option with a number: its value and flag, and the error text without one.
struct NumberOption {
  const char* name;
  // Pointers to members let one branch of parse_arguments serve all the options in the table.
  std::uint32_t Settings::*value;
  bool Settings::*given;
  const char* missing;
};
constexpr NumberOption kNumberOptions[] = {
    {"--frame", &Settings::frame, &Settings::png, "--frame needs a frame number"},
    {"--video", &Settings::video, &Settings::video_given, "--video needs a stream number"},
    {"--sound", &Settings::sound_stream, &Settings::sound, "--sound needs a stream number"},
};

const NumberOption* number_option(std::string_view arg) {
  for (const NumberOption& option : kNumberOptions)
    if (arg == option.name)
      return &option;
  return nullptr;
}

// The settings, or an error text for the user.
bool parse_arguments(int argc, char** argv, Settings& s, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // The scan goes on after --help, so a later bad argument still gives an error instead of the
    // help text.
    if (arg == "--help") {
      s.help = true;
    } else if (arg == "--422") {
      s.chroma_422 = true;
    } else if (const NumberOption* option = number_option(arg)) {
      // The test for the last argument comes first, since no value follows it in argv. "--frame
      // -1" is refused, because parse_number takes no sign.
      if (i + 1 == argc || !parse_number(argv[i + 1], &(s.*option->value))) {
        error = option->missing;
        return false;
      }
      s.*option->given = true;
      ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + std::string(arg);
      return false;
    } else {
      s.files.emplace_back(arg);
    }
  }
  // Past this check, files[0] and files[1] exist unless help was asked for; the functions below
  // rely on that.
  if (!s.help && s.files.size() != 2) {
    error = "need an input and an output file name";
    return false;
  }
  if (s.sound && (s.png || s.video_given || s.chroma_422)) {
    error = "--sound goes with no video option";
    return false;
  }
  return true;
}

// Each failure is reported on the file it concerns: decoding on the input,
// writing on the output.
EngineResult write_y4m(VideoSource* source, EngineFile* out, const Settings& s) {
  // A header that fails to write skips the loop and is reported below, like a failed frame.
  EngineResult r = y4m_write_header(out, source->width, source->height, source->chroma_422,
                                    source->frame_rate.numerator, source->frame_rate.denominator);
  DuvPicture picture{};
  while (r >= 0) {
    EngineResult read = video_source_read(source, &picture);
    // The end of the input is the normal way out, and 0 lets finish commit the output.
    if (read == RESULT_END_OF_FILE)
      return 0;
    if (read < 0) {
      report_file_result(s.files[0].c_str(), read);
      return read;
    }
    r = y4m_write_frame(out, picture);
  }
  // Reached only after a failed write, so the output is the file to name.
  report_file_result(s.files[1].c_str(), r);
  return r;
}

EngineResult frame_missing(const Settings& s, std::uint32_t frames) {
  std::string text = "frame " + std::to_string(s.frame) + " does not exist: the file holds " +
                     std::to_string(frames) + " frames";
  show_error(text.c_str());
  return ERR_INVALID_PARAMETER;
}

EngineResult write_png(VideoSource* source, EngineFile* out, const Settings& s) {
  // A negative frame_count means the number is not known beforehand. When it is known, a frame too
  // far is refused before any is read: with 10 frames the last is 9, so --frame 10 fails.
  if (source->frame_count >= 0 && s.frame >= source->frame_count)
    return frame_missing(s, static_cast<std::uint32_t>(source->frame_count));
  EngineResult r = 0;
  DuvPicture picture{};
  std::uint32_t done = 0; // frames passed over
  // Passes over frames 0 to K-1, so the next read gives frame K. With an unknown count, the end
  // may come here or in that read; done then holds the total for the message.
  r = video_source_skip(source, s.frame, &done);
  if (r == 0)
    r = video_source_read(source, &picture);
  if (r == RESULT_END_OF_FILE && source->frame_count < 0)
    return frame_missing(s, done);
  if (r != 0) {
    report_file_result(s.files[0].c_str(), r < 0 ? r : ERR_INVALID_DUV_FILE);
    return r;
  }
  r = png_write_picture(out, picture);
  report_file_result(s.files[1].c_str(), r);
  return r;
}

// Opens the output, written whole before it takes the name: a failed run
// leaves what stood there. Reported on the output when it fails.
EngineResult open_whole_output(const Settings& s, EngineFilePtr& out) {
  EngineFile* f = nullptr;
  EngineResult r = open_output(s.files[1].c_str(), 1, &f);
  out.reset(f);
  if (r < 0)
    report_file_result(s.files[1].c_str(), r);
  return r;
}

// After a failure the unfinished output is dropped; after success it takes
// the output's name.
int finish(EngineResult r, EngineFilePtr& out, const Settings& s) {
  // The file is still owned by out, which lets go of it uncommitted in the caller.
  if (r < 0)
    return EXIT_FAILURE;
  // release hands the file to file_commit, so out does not let go of it a second time. The commit
  // can fail as well, and then the run fails.
  if (r = file_commit(out.release()); r < 0) {
    report_file_result(s.files[1].c_str(), r);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

int run_sound(const Settings& s) {
  AudioSession session;
  if (!sound_open(s.files[0].c_str(), s.sound_stream, session))
    return EXIT_FAILURE;
  std::printf("%s: sound stream %u, %s\n", s.files[0].c_str(), s.sound_stream,
              sound_summary(session).c_str());
  std::fflush(stdout);
  EngineFilePtr out;
  if (open_whole_output(s, out) < 0)
    return EXIT_FAILURE;
  EngineResult r = sound_write_wav(session, out.get());
  // ERR_INVALID_DATA_FILE is not laid to the output file; finish still turns it into a failed run.
  if (r < 0 && r != ERR_INVALID_DATA_FILE)
    report_file_result(s.files[1].c_str(), r);
  return finish(r, out, s);
}

int run_video(const Settings& s) {
  int is_movie = 0;
  // A failure here is carried in r past the open below to the common report on the input.
  EngineResult r = video_input_is_movie(s.files[0].c_str(), &is_movie);
  if (r == 0 && s.video_given && !is_movie) {
    std::fprintf(stderr, "duvview: --video needs a movie (ZMS file)\n");
    return EXIT_FAILURE;
  }
  VideoSource* v = nullptr;
  if (r == 0)
    r = video_source_open(s.files[0].c_str(), static_cast<std::int32_t>(s.video),
                          s.chroma_422 ? VIDEO_CHROMA_422 : VIDEO_CHROMA_FIND_OUT, &v);
  // source owns the video from here and releases it on each later return; v stays in use as a
  // plain pointer to it.
  VideoSourcePtr source(v);
  if (r == ERR_INVALID_VIDEO_STREAM && is_movie) {
    std::fprintf(stderr, "duvview: %s holds no video stream %u\n", s.files[0].c_str(), s.video);
    return EXIT_FAILURE;
  }
  if (r < 0) {
    report_file_result(s.files[0].c_str(), r);
    return EXIT_FAILURE;
  }
  if (v->frame_count >= 0)
    std::printf("%s: %lld frames, %ux%u\n", s.files[0].c_str(),
                static_cast<long long>(v->frame_count), v->width, v->height);
  else
    std::printf("%s: %ux%u\n", s.files[0].c_str(), v->width, v->height);
  std::fflush(stdout);
  EngineFilePtr out;
  // The output is opened only after the input, so an input that does not open never gets as far as
  // the output.
  if (open_whole_output(s, out) < 0)
    return EXIT_FAILURE;
  r = s.png ? write_png(v, out.get(), s) : write_y4m(v, out.get(), s);
  return finish(r, out, s);
}

int run(const Settings& s) {
  // Tested before either file is opened for the work, because committing the output could replace
  // the input.
  if (same_file(s.files[0].c_str(), s.files[1].c_str())) {
    std::fprintf(stderr, "duvview: %s is the input file itself; name another output\n",
                 s.files[1].c_str());
    return EXIT_FAILURE;
  }
  return s.sound ? run_sound(s) : run_video(s);
}

} // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::string error;
  if (!parse_arguments(argc, argv, settings, error)) {
    std::fprintf(stderr, "duvview: %s\n%s", error.c_str(), kUsage);
    return EXIT_FAILURE;
  }
  // Must come before run, which needs the two file names that --help may leave out.
  if (settings.help) {
    std::fputs(kUsage, stdout);
    return EXIT_SUCCESS;
  }
  // Set up before run can open an output, so that no output is ever pending without it.
  replacement_discard_on_stop_signals();
  // By the time the message is printed, unwinding has let go of an open output without committing
  // it.
  try {
    return run(settings);
  } catch (const std::bad_alloc&) {
    std::fputs("duvview: out of memory\n", stderr);
    return EXIT_FAILURE;
  }
}
