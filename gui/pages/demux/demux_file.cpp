#include "gui/pages/demux/demux_file.h"

#include <charconv>

#include "engine/demux.h"
#include "engine/error_text.h"
#include "engine/info/report_text.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"
#include "engine/ps_syntax.h"
#include "engine/record.h"

namespace {

using DemuxJobPtr = RecordPtr<DemuxJob, demux_job_destroy>;

// The one stream of a choice: stream id and sub-stream id of stream 0 (the
// number is added to the sub-stream id of private stream 1, else to the
// stream id), and the largest number the kind has.
struct StreamKind {
  std::uint32_t stream_id;
  std::uint32_t sub_stream_id;
  std::uint32_t max_number;
};

// Indexed by DemuxChoice; "1:All" has none.
constexpr StreamKind kStreamKinds[kDemuxChoiceCount] = {
    {0, 0, 0},
    {STREAM_VIDEO, 0, 15},
    {STREAM_AUDIO, 0, 31},
    {STREAM_PRIVATE_1, SUBSTREAM_DUV, 0xFFFF},
    {STREAM_PRIVATE_1, SUBSTREAM_PCM, 0xFFFF},
    {STREAM_PRIVATE_1, SUBSTREAM_ADPCM, 0xFFFF},
    {STREAM_PRIVATE_1, SUBSTREAM_DATA, 0xFFFF},
};

// The ids of stream number n of a kind.
void stream_ids(const StreamKind& kind, std::uint32_t n, std::uint32_t* stream_id,
                std::uint32_t* sub_stream_id) {
  const bool private_stream = kind.sub_stream_id != 0;
  *stream_id = private_stream ? kind.stream_id : kind.stream_id + n;
  *sub_stream_id = private_stream ? kind.sub_stream_id + n : 0;
}

// Lists the chosen stream; false after its failure was reported.
bool select_stream(DemuxJob* job, const StreamKind& kind, std::uint32_t n) {
  if (n > kind.max_number) {
    show_error("invalid stream select number range");
    return false;
  }
  std::uint32_t stream_id = 0;
  std::uint32_t sub_stream_id = 0;
  stream_ids(kind, n, &stream_id, &sub_stream_id);
  DemuxStream* made = nullptr;
  EngineResult r = demux_stream_create(stream_id, sub_stream_id, &made);
  DemuxStreamPtr stream(made);
  if (r == 0 && (r = demux_add_stream(job, stream.get())) == 1)
    stream.release(); // the job owns it now
  if (r < 0) {
    report_result(r);
    return false;
  }
  return true;
}

void log_report(const DemuxJob* job) {
  print_message("");
  print_message("demux result:");
  char text[kReportBufferSize] = {};
  demux_report(job, text, sizeof text);
  print_message(text);
}

// Whether a name after "<base>_" is one a stream could be written to:
// "<kind word>_<n>.<extension>" as the demultiplexer names it.
bool is_stream_file_name(std::string_view rest) {
  const std::size_t underscore = rest.rfind('_');
  const std::size_t dot = rest.rfind('.');
  if (underscore == std::string_view::npos || dot == std::string_view::npos || dot < underscore)
    return false;
  std::uint32_t n = 0;
  const char* first = rest.data() + underscore + 1;
  const char* last = rest.data() + dot;
  if (std::from_chars(first, last, n).ptr != last || first == last)
    return false;
  for (int choice = 1; choice < kDemuxChoiceCount; ++choice) {
    const StreamKind& kind = kStreamKinds[choice];
    std::uint32_t stream_id = 0;
    std::uint32_t sub_stream_id = 0;
    stream_ids(kind, n, &stream_id, &sub_stream_id);
    if (n <= kind.max_number &&
        demux_output_name("", stream_id, sub_stream_id) == std::string("_").append(rest))
      return true;
  }
  return false;
}

} // namespace

bool demux_file(const std::string& input, const DemuxSelection& selection) {
  print_message("demux MPEG2 program stream (zms) file");
  DemuxJob* made = nullptr;
  EngineResult r = demux_job_create(&made);
  DemuxJobPtr job(made);
  if (r < 0) {
    report_result(r);
    return false;
  }
  job->info_only = 0;
  job->select_all = 0;
  job->overwrite = selection.overwrite;
  base_name(job->name, input);
  if (selection.choice == DemuxChoice::all)
    job->select_all = 1;
  else if (!select_stream(job.get(), kStreamKinds[static_cast<int>(selection.choice)],
                          selection.number))
    return false;
  r = demux_run(job.get(), input.c_str());
  if (r < 0) {
    report_file_result(input.c_str(), r);
    return false;
  }
  log_report(job.get());
  return true;
}

EntryOutputs demux_outputs(const std::string& input, const DemuxSelection& selection) {
  std::string base;
  base_name(base, input);
  if (selection.choice == DemuxChoice::all)
    return {join_output_path(base + "_"), is_stream_file_name};
  const StreamKind& kind = kStreamKinds[static_cast<int>(selection.choice)];
  if (selection.number > kind.max_number)
    return {}; // the file fails on its number before it writes anything
  std::uint32_t stream_id = 0;
  std::uint32_t sub_stream_id = 0;
  stream_ids(kind, selection.number, &stream_id, &sub_stream_id);
  return {join_output_path(demux_output_name(base, stream_id, sub_stream_id))};
}
