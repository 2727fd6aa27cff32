#include "gui/pages/demux/demux_file.h"

#include <charconv>

#include "engine/demux_file.h"
#include "engine/error_text.h"
#include "engine/info/report_text.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"
#include "engine/ps_syntax.h"
#include "engine/record.h"

namespace {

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

// Lists the one stream of a choice other than "1:All".
EngineResult select_choice(const void* user, DemuxJob* job) {
  const auto& selection = *static_cast<const DemuxSelection*>(user);
  if (selection.choice == DemuxChoice::all)
    return 0;
  job->select_all = 0;
  return select_stream(job, kStreamKinds[static_cast<int>(selection.choice)], selection.number)
             ? 0
             : ERR_INVALID_PARAMETER;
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
  char report[kReportBufferSize] = {};
  const DemuxFileRequest request{input.c_str(), selection.overwrite, select_choice, &selection,
                                 report,        sizeof report};
  if (demux_zms_file(request) < 0)
    return false;
  print_message("");
  print_message("demux result:");
  print_message(report);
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
