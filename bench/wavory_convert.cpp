// A small command-line converter over Wavory's formats library, for the
// benchmarks until the wavory program's own command line exists.
//   wavory_convert [-f] [-s index] INPUT                 list the streams
//   wavory_convert [-f] [-s index] [-t type] [-r rate] [-c channels] [-i hex] INPUT OUTPUT
// type: wavu wuku wukc lomc rawu rawc. -f scans whole ZMS files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "player/formats/conversion.h"
#include "player/formats/detect.h"
#include "player/formats/player_hooks.h"

// Error texts go to standard error, apart from the stream list that main prints on standard
// output.
void show_error_box(const char* text) { std::fprintf(stderr, "%s\n", text); }
void report_system_error(const char* text) {
  // Copied first, because the fprintf below may itself change errno.
  const int error = errno;
  std::fprintf(stderr, "%s\n", text);
  // Zero means there is no system reason to add, so the message stands alone.
  if (error != 0)
    std::fprintf(stderr, "Reason: %s\n", std::strerror(error));
}
void progress_begin(const char*) {}
void progress_set(int) {}
void progress_end() {}

namespace {

struct OutputType {
  const char* name;
  FormatKind format;
};

constexpr OutputType kTypes[] = {
    {"wavu", FormatKind::WavPcm},   {"wuku", FormatKind::WukPcm}, {"wukc", FormatKind::WukAdpcm},
    {"lomc", FormatKind::LomAdpcm}, {"rawu", FormatKind::RawPcm}, {"rawc", FormatKind::RawAdpcm},
};

// Status 2 marks a wrong command line; main gives 1 when detection or conversion fails.
int usage() {
  std::fprintf(stderr, "usage: wavory_convert [-f] [-s index] [-t wavu|wuku|wukc|lomc|rawu|rawc] "
                       "[-r rate] [-c channels] [-i hex] INPUT [OUTPUT]\n");
  return 2;
}

// Cuts after the last slash: "music/a.wav" gives "a.wav", and a path without a slash comes back
// whole.
std::string title_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output the main window derives from the input, then the options.
FileParams derive_output(const FileParams& in, const char* type, long rate, long channels,
                         long interleave) {
  // Fields that nothing below changes keep the input's values.
  FileParams out = in;
  if (in.format == FormatKind::ZmsPcm)
    out.format = FormatKind::WukPcm;
  else if (in.format == FormatKind::ZmsAdpcm || in.format == FormatKind::VasAdpcm ||
           in.format == FormatKind::StzAdpcm)
    out.format = FormatKind::WukAdpcm;
  // An explicit type beats the format derived above; with no type, or a word not in kTypes, the
  // derived one stays.
  for (const OutputType& t : kTypes)
    if (type != nullptr && std::strcmp(type, t.name) == 0)
      out.format = t.format;
  // This and the interleave adjustment come before the options, so -c and -i have the last word.
  if (out.format == FormatKind::LomAdpcm)
    out.channels = 1;
  // An interleave of 0 from the input, for example, becomes 16 here; 16 and above pass unchanged.
  if ((out.format == FormatKind::WukAdpcm || out.format == FormatKind::RawAdpcm) &&
      out.interleave < 16)
    out.interleave = 16;
  if (rate > 0)
    out.sample_rate = static_cast<std::uint32_t>(rate);
  if (channels > 0)
    out.channels = static_cast<std::uint16_t>(channels);
  // Zero is a value the user can ask for, so an interleave not given is -1, not 0 as for rate and
  // channels.
  if (interleave >= 0)
    out.interleave = static_cast<std::uint32_t>(interleave);
  return out;
}

} // namespace

int main(int argc, char** argv) {
  AudioSession session;
  const char* type = nullptr;
  long rate = 0, channels = 0, interleave = -1, stream = 0;
  int opt;
  while ((opt = getopt(argc, argv, "fs:t:r:c:i:")) != -1) {
    switch (opt) {
    case 'f':
      session.settings.zms_full_scan = 1;
      break;
    case 's':
      stream = std::strtol(optarg, nullptr, 10);
      break;
    case 't':
      type = optarg;
      break;
    case 'r':
      rate = std::strtol(optarg, nullptr, 10);
      break;
    case 'c':
      channels = std::strtol(optarg, nullptr, 10);
      break;
    case 'i':
      // Read as hexadecimal: -i 200 gives 512.
      interleave = std::strtol(optarg, nullptr, 16);
      break;
    default:
      return usage();
    }
  }
  // One operand asks for the list, two for a conversion; getopt has left optind at the first
  // operand.
  if (optind != argc - 1 && optind != argc - 2)
    return usage();
  const std::string input = argv[optind];
  if (!detect_input_file(session, input, title_of(input)))
    return 1;
  if (stream != 0 && !select_stream(session, static_cast<std::size_t>(stream)))
    return usage();
  if (optind == argc - 1) {
    for (const FileParams& e : session.streams.entries)
      std::printf("stream %.2X: format %d, %u Hz, %u channels, interleave 0x%X, %llu bytes\n",
                  e.stream_number, static_cast<int>(e.format), e.sample_rate, e.channels,
                  e.interleave, static_cast<unsigned long long>(e.data_length));
    return 0;
  }
  session.output = derive_output(session.input, type, rate, channels, interleave);
  // derive_output copied the input's path and title along with the rest, so both must be replaced
  // before convert_file runs.
  session.output.path = argv[optind + 1];
  session.output.title = title_of(session.output.path);
  return convert_file(session) ? 0 : 1;
}
