// kelmux demux: splits one ZMS program stream into elementary-stream files,
// all streams or those chosen by selection options, and with -v prints the
// demultiplexer's report.
#include <cstdio>
#include <string>

#include "console/commands.h"
#include "engine/demux_file.h"
#include "engine/error_text.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"
#include "engine/ps_syntax.h"

namespace {

// A selection option: the kind word it begins with, then nothing (every
// stream of the kind) or ":" and a stream number up to max_number.
struct KindWord {
  const char* word;
  int DemuxJob::*select_kind;
  std::uint32_t max_number;
  std::uint32_t stream_id;  // of stream 0 when sub_stream is 0, else 0xBD
  std::uint32_t sub_stream; // sub-stream id of stream 0 for private stream 1
};

// "auido" is the kind word scripts use; "audio" is the one the help shows.
constexpr KindWord kKindWords[] = {
    {"video", &DemuxJob::all_video, 15, STREAM_VIDEO, 0},
    {"auido", &DemuxJob::all_audio, 31, STREAM_AUDIO, 0},
    {"audio", &DemuxJob::all_audio, 31, STREAM_AUDIO, 0},
    {"data", &DemuxJob::all_data, 0xFFFF, STREAM_PRIVATE_1, SUBSTREAM_DATA},
    {"pcm", &DemuxJob::all_pcm, 0xFFFF, STREAM_PRIVATE_1, SUBSTREAM_PCM},
    {"adpcm", &DemuxJob::all_adpcm, 0xFFFF, STREAM_PRIVATE_1, SUBSTREAM_ADPCM},
    {"duv", &DemuxJob::all_duv, 0xFFFF, STREAM_PRIVATE_1, SUBSTREAM_DUV},
};

const KindWord* find_kind_word(const std::string& option) {
  for (const KindWord& kind : kKindWords)
    if (option.starts_with(kind.word))
      return &kind;
  return nullptr;
}

bool fail(const char* message) {
  show_error(message);
  return false;
}

// Lists stream number n of the kind; false (reported) when it fails.
bool select_one_stream(DemuxJob* job, const KindWord& kind, std::uint32_t n) {
  bool private_stream = kind.sub_stream != 0;
  DemuxStream* stream = nullptr;
  EngineResult result = demux_stream_create(private_stream ? kind.stream_id : kind.stream_id + n,
                                            private_stream ? kind.sub_stream + n : 0, &stream);
  if (result == 0)
    result = demux_add_stream(job, stream);
  if (result == 1)
    return true;
  demux_stream_destroy(stream);
  if (result < 0) {
    report_result(result);
    return false;
  }
  return fail("stream select number duplication error");
}

// Applies one selection option; false (reported) when it is not one.
bool select_streams(DemuxJob* job, const std::string& option) {
  const KindWord* kind = find_kind_word(option);
  if (kind == nullptr)
    return fail("invalid stream selection");
  job->select_all = 0;
  std::string rest = option.substr(std::string(kind->word).size());
  if (rest.empty()) {
    job->*kind->select_kind = 1;
    return true;
  }
  std::uint32_t n = 0;
  if (rest[0] != ':' || !read_option_number(rest, &n))
    return fail("invalid stream select option");
  if (n > kind->max_number)
    return fail("invalid stream select number range");
  return select_one_stream(job, *kind, n);
}

// Applies the selection options (a ConsoleSettings) in order.
EngineResult select_options(const void* user, DemuxJob* job) {
  for (const std::string& option : static_cast<const ConsoleSettings*>(user)->options)
    if (!select_streams(job, option))
      return ERR_INVALID_PARAMETER;
  return 0;
}

} // namespace

int demux_command(const ConsoleSettings& settings) {
  print_message("demux MPEG2 program stream (zms) file");
  if (settings.targets.size() != 1) {
    show_error("need a target file name");
    return kExitFailure;
  }
  char report[kErrorTextLimit + 1] = "";
  const DemuxFileRequest request{settings.targets[0].c_str(),
                                 settings.overwrite,
                                 select_options,
                                 &settings,
                                 report,
                                 sizeof report};
  if (demux_zms_file(request) < 0)
    return kExitFailure;
  if (is_verbose()) {
    print_message("");
    print_message("demux result:");
    std::fputs(report, stdout);
  }
  return kExitSuccess;
}
