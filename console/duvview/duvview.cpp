// duvview: shows what a DUV file holds by decoding it into a Y4M stream (every
// frame) or a PNG picture (one frame).
//
//   duvview [--422] IN.duv OUT.y4m
//   duvview [--422] --frame N IN.duv OUT.png
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "console/duvview/png_writer.h"
#include "console/duvview/y4m_writer.h"
#include "engine/error_text.h"
#include "engine/output_guard.h"
#include "engine/progress_sink.h"
#include "engine/record.h"
#include "engine/video/duv_decoder.h"
#include "shared/replace_when_done.h"

// The engine's hooks: duvview shows no progress and writes errors to stderr.
void begin_phase(const char*) {}
void show_progress(std::uint32_t, std::uint32_t) {}
void end_phase() {}
EngineResult poll_abort() { return 0; }
int is_verbose() { return 0; }
void print_message(const char*) {}
void show_error(const char* text) {
  error_text_append_line(text);
  std::fputs(error_text_take().c_str(), stderr);
}

namespace {

constexpr const char* kUsage =
    "usage: duvview [--422] IN.duv OUT.y4m\n"
    "       duvview [--422] --frame N IN.duv OUT.png\n"
    "Decodes a DUV file: every frame into a YUV4MPEG2 stream, or frame N\n"
    "(counted from 0) into a PNG picture.\n"
    "  --422      the pictures are 4:2:2 (the default is 4:2:0)\n"
    "  --frame N  write frame N as a PNG picture\n"
    "  --help     show this text\n";

struct Settings {
  bool help = false;
  bool chroma_422 = false;
  bool png = false;
  std::uint32_t frame = 0;
  std::vector<std::string> files;
};

bool parse_number(const char* text, std::uint32_t* value) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || v > 0xFFFFFFFFul)
    return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

// The settings, or an error text for the user.
bool parse_arguments(int argc, char** argv, Settings& s, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      s.help = true;
    } else if (arg == "--422") {
      s.chroma_422 = true;
    } else if (arg == "--frame") {
      if (i + 1 == argc || !parse_number(argv[i + 1], &s.frame)) {
        error = "--frame needs a frame number";
        return false;
      }
      s.png = true;
      ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + std::string(arg);
      return false;
    } else {
      s.files.emplace_back(arg);
    }
  }
  if (!s.help && s.files.size() != 2) {
    error = "need an input and an output file name";
    return false;
  }
  return true;
}

// Each failure is reported on the file it concerns: decoding on the input,
// writing on the output.
EngineResult write_y4m(DuvDecoder* decoder, EngineFile* out, const Settings& s) {
  EngineResult r = y4m_write_header(out, decoder->width, decoder->height, decoder->chroma_422);
  DuvPicture picture{};
  while (r >= 0) {
    EngineResult read = duv_decoder_read_frame(decoder, &picture);
    if (read == RESULT_END_OF_FILE)
      return 0;
    if (read < 0) {
      report_file_result(s.files[0].c_str(), read);
      return read;
    }
    r = y4m_write_frame(out, picture);
  }
  report_file_result(s.files[1].c_str(), r);
  return r;
}

EngineResult write_png(DuvDecoder* decoder, EngineFile* out, const Settings& s) {
  if (s.frame >= decoder->frame_count) {
    std::string text = "frame " + std::to_string(s.frame) + " does not exist: the file holds " +
                       std::to_string(decoder->frame_count) + " frames";
    show_error(text.c_str());
    return ERR_INVALID_PARAMETER;
  }
  EngineResult r = 0;
  for (std::uint32_t i = 0; i < s.frame && r == 0; ++i)
    r = duv_decoder_skip_frame(decoder);
  DuvPicture picture{};
  if (r == 0)
    r = duv_decoder_read_frame(decoder, &picture);
  if (r != 0) {
    report_file_result(s.files[0].c_str(), r < 0 ? r : ERR_INVALID_DUV_FILE);
    return r;
  }
  r = png_write_picture(out, picture);
  report_file_result(s.files[1].c_str(), r);
  return r;
}

int run(const Settings& s) {
  if (same_file(s.files[0].c_str(), s.files[1].c_str())) {
    std::fprintf(stderr, "duvview: %s is the input file itself; name another output\n",
                 s.files[1].c_str());
    return EXIT_FAILURE;
  }
  DuvDecoder* d = nullptr;
  EngineResult r = duv_decoder_open(s.files[0].c_str(), s.chroma_422, &d);
  DuvDecoderPtr decoder(d);
  if (r < 0) {
    report_file_result(s.files[0].c_str(), r);
    return EXIT_FAILURE;
  }
  std::printf("%s: %u frames, %ux%u\n", s.files[0].c_str(), d->frame_count, d->width, d->height);
  std::fflush(stdout);
  EngineFile* f = nullptr;
  // Written whole before it takes the name: a failed run leaves what stood there.
  r = open_output(s.files[1].c_str(), 1, &f);
  EngineFilePtr out(f);
  if (r < 0) {
    report_file_result(s.files[1].c_str(), r);
    return EXIT_FAILURE;
  }
  r = s.png ? write_png(d, f, s) : write_y4m(d, f, s);
  if (r < 0)
    return EXIT_FAILURE;
  if (r = file_commit(out.release()); r < 0) {
    report_file_result(s.files[1].c_str(), r);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::string error;
  if (!parse_arguments(argc, argv, settings, error)) {
    std::fprintf(stderr, "duvview: %s\n%s", error.c_str(), kUsage);
    return EXIT_FAILURE;
  }
  if (settings.help) {
    std::fputs(kUsage, stdout);
    return EXIT_SUCCESS;
  }
  replacement_discard_on_stop_signals();
  try {
    return run(settings);
  } catch (const std::bad_alloc&) {
    std::fputs("duvview: out of memory\n", stderr);
    return EXIT_FAILURE;
  }
}
