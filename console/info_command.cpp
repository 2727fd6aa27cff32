// kelmux info: decides the kind of one file (its first bytes, else its
// extension, else an option) and prints the kind's report after the file name.
// The file is opened once for both, so a pipe or FIFO serves as well.
#include <cstdio>
#include <string>

#include "console/commands.h"
#include "engine/audio/ads_file.h"
#include "engine/audio/pcm_input.h"
#include "engine/demux.h"
#include "engine/error_text.h"
#include "engine/info/duv_header.h"
#include "engine/info/file_kind.h"
#include "engine/info/info_reports.h"
#include "engine/info/report_text.h"
#include "engine/progress_sink.h"
#include "engine/video/mpeg_video_check.h"

namespace {

// The input name line on standard output, written once: before the work for
// the kinds that scan the whole file, after it for the others.
class NameLine {
public:
  explicit NameLine(const std::string& name) : name_(name) {}
  void write() {
    if (written_)
      return;
    std::fputs(name_.c_str(), stdout);
    std::fputs("\n", stdout);
    written_ = true;
  }

private:
  const std::string& name_;
  bool written_ = false;
};

using AudioSourcePtr = RecordPtr<AudioSource, audio_source_close>;
using DemuxJobPtr = RecordPtr<DemuxJob, demux_job_destroy>;
using PcmHeaderReader = EngineResult (*)(AudioSource*, PcmFormatRecord*);

// Each kind's work takes over the input, open at its start, and closes it.

// The kinds whose report needs only their header: read it, report, release.
template <class Info, EngineResult (*read_header)(EngineFile*, Info**), void (*release)(Info*),
          void (*report)(const Info&, char*, std::size_t)>
EngineResult header_info(EngineFile* file, NameLine&, char* text) {
  Info* info = nullptr;
  EngineResult result = read_header(file, &info);
  RecordPtr<Info, release> owned(info);
  if (result >= 0)
    report(*info, text, kReportLimit);
  return result;
}

EngineResult video_info(EngineFile* file, NameLine& name, char* text) {
  name.write();
  VideoCheckReport report{};
  EngineResult result = mpeg_video_check_file(file, nullptr, &report);
  if (result >= 0)
    mpeg_video_report(report, text, kReportLimit);
  return result;
}

EngineResult zms_info(EngineFile* file, NameLine& name, char* text) {
  EngineFilePtr input(file);
  DemuxJob* made = nullptr;
  EngineResult result = demux_job_create(&made);
  DemuxJobPtr job(made);
  if (result < 0)
    return result;
  name.write();
  job->info_only = 1;
  job->select_all = 1;
  result = demux_run_file(job.get(), input.release());
  if (result >= 0)
    demux_report(job.get(), text, kReportBufferSize);
  return result;
}

EngineResult pcm_info(EngineFile* file, PcmHeaderReader read_header, char* text) {
  AudioSource* opened = nullptr;
  EngineResult result = audio_source_attach(file, &opened);
  AudioSourcePtr source(opened);
  if (result < 0)
    return result;
  PcmFormatRecord record{};
  result = read_header(source.get(), &record);
  // The sample data of a WAV or AIFF file is sized by a 32-bit chunk field.
  if (result >= 0)
    pcm_info_report(record, static_cast<std::uint32_t>(audio_source_data_size(source.get())), text,
                    kReportLimit);
  return result;
}

EngineResult wave_info(EngineFile* file, NameLine&, char* text) {
  return pcm_info(file, wave_read_header, text);
}

EngineResult aiff_info(EngineFile* file, NameLine&, char* text) {
  return pcm_info(file, aiff_read_header, text);
}

using InfoWork = EngineResult (*)(EngineFile*, NameLine&, char*);

// The work of each kind, indexed by FileKind.
const InfoWork kInfoWork[] = {
    nullptr,
    header_info<AdsFileInfo, ads_read_header_file, ads_file_info_release, ads_info_report>,
    header_info<DuvFileInfo, duv_read_header_file, duv_info_release, duv_info_report>,
    zms_info,
    wave_info,
    aiff_info,
    video_info,
};

// Each kind option overrides the kind; the last one wins.
FileKind apply_kind_options(const std::vector<std::string>& options, FileKind kind) {
  for (const std::string& option : options)
    if (FileKind named = file_kind_of_option(option); named != FILE_KIND_UNKNOWN)
      kind = named;
  return kind;
}

} // namespace

int info_command(const ConsoleSettings& settings) {
  if (settings.targets.size() != 1) {
    show_error("need a target file name");
    return kExitFailure;
  }
  const std::string& input = settings.targets[0];
  EngineFile* opened = nullptr;
  EngineResult result = open_read(input.c_str(), &opened);
  EngineFilePtr file(opened);
  FileKind kind = FILE_KIND_UNKNOWN;
  if (result == 0)
    result = detect_open_file_kind(file.get(), &kind);
  if (result < 0) {
    report_result(result);
    return kExitFailure;
  }
  if (kind == FILE_KIND_UNKNOWN)
    kind = file_kind_of_extension(input.c_str());
  kind = apply_kind_options(settings.options, kind);
  if (kind == FILE_KIND_UNKNOWN) {
    show_error("unknown file type");
    return kExitFailure;
  }
  print_message(file_kind_caption(kind));
  NameLine name(input);
  char text[kReportBufferSize] = {};
  result = kInfoWork[kind](file.release(), name, text);
  if (result < 0) {
    report_file_result(input.c_str(), result);
    return kExitFailure;
  }
  name.write();
  std::fputs(text, stdout);
  return kExitSuccess;
}
