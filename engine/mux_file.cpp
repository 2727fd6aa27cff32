/*
 * Turns the text of a mux file into streams of a multiplexer job, by one of two routes over the
 * same parser. mux_file_parse hands the parser a JobHandler, which adds streams and opens inputs
 * while lines are read; mux_script_read hands it a ScriptHandler, which touches no job, and
 * mux_script_prepare later replays the collected script into one. Both routes add a stream first,
 * open its input next and set its sizes and rate last, so that values from the text win over those
 * the opening leaves.
 */
#include "engine/mux_file.h"

#include <array>
#include <filesystem>
#include <string_view>

#include "engine/engine_file.h"
#include "engine/error_text.h"
#include "engine/mux_file_parser.h"
#include "engine/progress_sink.h"
#include "engine/ps_syntax.h"
#include "engine/record.h"

namespace {

// Kind words in the order of MuxStreamKind.
constexpr std::array<const char*, kMuxStreamKindCount> kKindWords{"video", "duv", "adpcm", "pcm",
                                                                  "data"};

// --- stream preparation shared by both readers ----------------------------------

// The verbose line shown before an input is checked; null for video.
const char* check_caption(MuxStreamKind kind) {
  switch (kind) {
  case MuxStreamKind::duv:
    return "check duv video stream...";
  case MuxStreamKind::data:
    return "check data stream...";
  case MuxStreamKind::adpcm:
  case MuxStreamKind::pcm:
    return "check hek auido stream...";
  case MuxStreamKind::video:
    break;
  }
  return nullptr;
}

// Adds a stream of the kind and number to the job: null after reporting a
// failure (through fail for a duplicate).
template <class Fail>
MuxInput* add_stream(MuxJob* job, MuxStreamKind kind, std::uint32_t number, Fail fail) {
  std::uint32_t stream_id = 0;
  std::uint32_t sub_stream_id = 0;
  mux_stream_ids(kind, number, &stream_id, &sub_stream_id);
  MuxInput* input = nullptr;
  EngineResult r = mux_job_add_stream(job, stream_id, sub_stream_id, &input);
  // Tested before the general failure so that a duplicate goes through fail: the console reader
  // adds the path and line there, while a script, which has no line at hand, shows the bare
  // message.
  if (r == MUX_DUPLICATE_STREAM)
    fail("duplex stream id");
  else if (r < 0)
    report_result(r);
  return input;
}

void show_check_caption(MuxStreamKind kind) {
  if (const char* caption = check_caption(kind))
    print_message(caption);
}

// The field a program setting line sets in a job or a script.
template <class Program> auto& program_field(Program& program, MuxKeyword keyword) {
  // Anything but the two size keywords selects the rate, so the caller must pass a program setting
  // only; the parser checks that before it calls a handler.
  return keyword == MuxKeyword::min_pack_size   ? program.min_pack_size
         : keyword == MuxKeyword::max_pack_size ? program.max_pack_size
                                                : program.rate;
}

// The field a stream setting line sets in an input or a script stream.
template <class Stream> auto& stream_field(Stream& stream, MuxKeyword keyword) {
  // The returned reference is const for a const stream, which lets mux_script_prepare read a
  // script stream and write an input through the same selector.
  return keyword == MuxKeyword::min_packet_size   ? stream.min_packet_size
         : keyword == MuxKeyword::max_packet_size ? stream.max_packet_size
                                                  : stream.rate;
}

// The empty test must come first, since front() on an empty string is undefined.
bool is_absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool is_regular_file(const std::string& path) {
  // With the error_code overload a missing or unreadable path gives false instead of an exception.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// --- the two readers' handlers ----------------------------------------------------

// Console reader: every line acts on the job at once.
class JobHandler : public MuxFileHandler {
public:
  JobHandler(MuxJob* job, const char* mux_file) : job_(job), mux_file_(mux_file) {}

  bool setting(MuxFileParser&, MuxKeyword keyword, std::uint32_t value) override {
    program_field(*job_, keyword) = value;
    return true;
  }
  bool stream(MuxFileParser& parser, MuxStreamKind kind, std::uint32_t number) override {
    kind_ = kind;
    // The input is kept for the input and attribute lines of the same block, until the next stream
    // line replaces it.
    input_ = add_stream(job_, kind, number, [&](const char* m) { parser.fail(m); });
    return input_ != nullptr;
  }
  bool input(MuxFileParser& parser, const std::string& path) override {
    show_check_caption(kind_);
    const std::string used = mux_input_path(mux_file_, path);
    // Only a relative path is echoed, because the lookup may have placed it beside the mux file or
    // in the working folder.
    if (!is_absolute(path))
      print_message(("input file: " + used).c_str());
    EngineResult r = mux_input_open(input_, used.c_str());
    if (r >= 0)
      return true;
    // The file's own error is reported under the path really tried, then the parser adds the line
    // of the mux file that named it.
    report_file_result(used.c_str(), r);
    return parser.fail("invalid stream input file");
  }
  bool attribute(MuxFileParser&, MuxKeyword keyword, std::uint32_t value) override {
    // Attribute lines follow the input line, so this overwrites what opening the input left. A
    // zero is stored too, whereas mux_script_prepare skips zeros.
    stream_field(*input_, keyword) = value;
    return true;
  }

private:
  MuxJob* job_;
  // Held as a pointer, not copied: the path must outlive the handler.
  const char* mux_file_;
  MuxStreamKind kind_ = MuxStreamKind::video;
  MuxInput* input_ = nullptr;
};

// GUI reader: the lines are only collected.
class ScriptHandler : public MuxFileHandler {
public:
  explicit ScriptHandler(MuxScript* script) : script_(script) {}

  bool setting(MuxFileParser&, MuxKeyword keyword, std::uint32_t value) override {
    program_field(*script_, keyword) = value;
    return true;
  }
  bool stream(MuxFileParser&, MuxStreamKind kind, std::uint32_t number) override {
    // Zeroed, so a size or rate the block never gives stays 0, which mux_script_prepare takes as
    // not given.
    MuxScriptStream stream{};
    stream.kind = kind;
    stream.number = number;
    script_->streams.push_back(std::move(stream));
    return true;
  }
  bool input(MuxFileParser&, const std::string& path) override {
    // back() needs a stream in the list; the parser guarantees it by calling stream() before
    // input() and attribute().
    script_->streams.back().input = path;
    return true;
  }
  bool attribute(MuxFileParser&, MuxKeyword keyword, std::uint32_t value) override {
    stream_field(script_->streams.back(), keyword) = value;
    return true;
  }

private:
  MuxScript* script_;
};

// Opens the file and runs the parser over it; a file that cannot be opened is
// reported by on_open_failure.
template <class OpenFailure>
bool parse_file(const char* path, bool end_last_line, MuxFileHandler& handler,
                OpenFailure on_open_failure) {
  EngineFile* raw = nullptr;
  EngineResult r = open_read(path, &raw);
  // Takes ownership before the result is looked at, so every return releases the file. It is also
  // declared ahead of the line source, which reads from it and must go first.
  EngineFilePtr file(raw);
  if (r < 0) {
    on_open_failure(r);
    return false;
  }
  // A parse error has been shown already; only running out of memory is left to report.
  r = guard_allocation([&]() -> EngineResult {
    MuxLineSource lines(file.get(), end_last_line);
    MuxFileParser parser(path, lines, handler);
    // The code merely marks a failed parse for the test below; it turns into false and is not
    // reported.
    return parser.parse() ? 0 : ERR_INVALID_PARAMETER;
  });
  if (r == ERR_OUT_OF_MEMORY)
    report_result(r);
  return r == 0;
}

} // namespace

const char* mux_stream_kind_word(MuxStreamKind kind) {
  auto index = static_cast<std::uint32_t>(kind);
  // Catches values cast from outside the enumeration: index 5 gives null instead of a read past
  // the table.
  if (index >= kMuxStreamKindCount)
    return nullptr;
  return kKindWords[index];
}

void mux_stream_ids(MuxStreamKind kind, std::uint32_t number, std::uint32_t* stream_id,
                    std::uint32_t* sub_stream_id) {
  // Indexed by kind without a range check, so kind must be one of the five. The video entry only
  // keeps the positions aligned: video 3 becomes STREAM_VIDEO + 3 with sub-stream 0, while pcm 3
  // becomes STREAM_PRIVATE_1 with SUBSTREAM_PCM + 3.
  static constexpr std::array<std::uint32_t, kMuxStreamKindCount> kSubStreamBase{
      0, SUBSTREAM_DUV, SUBSTREAM_ADPCM, SUBSTREAM_PCM, SUBSTREAM_DATA};
  if (kind == MuxStreamKind::video) {
    *stream_id = STREAM_VIDEO + number;
    *sub_stream_id = 0;
  } else {
    *stream_id = STREAM_PRIVATE_1;
    *sub_stream_id = kSubStreamBase[static_cast<std::uint32_t>(kind)] + number;
  }
}

bool mux_file_parse(const char* path, MuxJob* job) {
  JobHandler handler(job, path);
  return parse_file(path, false, handler, [path](EngineResult) {
    show_mux_line_error(path, 0, "cannot open direction file");
  });
}

bool mux_script_read(const char* path, MuxScript* script) {
  *script = MuxScript{};
  // Streams are appended as their lines are read, so after a parse error the script still holds
  // those before it.
  ScriptHandler handler(script);
  return parse_file(path, true, handler, [path](EngineResult r) { report_file_result(path, r); });
}

bool mux_script_prepare(const MuxScript& script, MuxJob* job) {
  // Unlike the stream values below, these are copied even when zero.
  job->min_pack_size = script.min_pack_size;
  job->max_pack_size = script.max_pack_size;
  job->rate = script.rate;
  for (const MuxScriptStream& s : script.streams) {
    MuxInput* input = add_stream(job, s.kind, s.number, [](const char* m) { show_error(m); });
    if (input == nullptr)
      return false;
    show_check_caption(s.kind);
    // The path is used as it stands, without the search of mux_input_path. A failure here leaves
    // this stream and the earlier ones in the job.
    EngineResult r = mux_input_open(input, s.input.c_str());
    if (r < 0) {
      error_text_append_line("invalid stream input file");
      report_file_result(s.input.c_str(), r);
      return false;
    }
    for (MuxKeyword k :
         {MuxKeyword::min_packet_size, MuxKeyword::max_packet_size, MuxKeyword::rate})
      if (stream_field(s, k) != 0)
        stream_field(*input, k) = stream_field(s, k);
  }
  return true;
}

std::string mux_input_path(const char* mux_file, const std::string& input) {
  if (input.empty() || is_absolute(input))
    return input;
  const std::string_view file(mux_file);
  const std::size_t slash = file.rfind('/');
  if (slash == std::string_view::npos)
    return input; // the mux file's folder is the working folder
  // The slash is kept: "/work/a.mux" with input "v.bin" tries "/work/v.bin", and "/a.mux" tries
  // "/v.bin". A folder of that name does not count, and the input then stays "v.bin".
  std::string beside(file.substr(0, slash + 1));
  beside += input;
  return is_regular_file(beside) ? beside : input;
}

std::vector<std::string> mux_files_read(const std::string& mux_file, const MuxJob& job) {
  // The mux file comes first, then the inputs in job order; an input used by two streams is listed
  // twice.
  std::vector<std::string> files{mux_file};
  for (const MuxInput* input : job.inputs)
    files.push_back(input->path);
  return files;
}
