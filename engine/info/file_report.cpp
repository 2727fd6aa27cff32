/*
 * Produces the information report of an open media file by calling the function its kind selects
 * from a table. Each function takes the file over, reads its header or scans it, and formats text
 * only if that succeeded. ADS and DUV share a template, WAV and AIFF share pcm_info, and ZMS and
 * MPEG video announce their scan through the hook first.
 */
#include "engine/info/file_report.h"

#include "engine/audio/ads_file.h"
#include "engine/audio/pcm_input.h"
#include "engine/demux.h"
#include "engine/info/duv_header.h"
#include "engine/info/info_reports.h"
#include "engine/info/report_text.h"
#include "engine/record.h"
#include "engine/video/mpeg_video_check.h"

namespace {

using AudioSourcePtr = RecordPtr<AudioSource, audio_source_close>;
using DemuxJobPtr = RecordPtr<DemuxJob, demux_job_destroy>;
using PcmHeaderReader = EngineResult (*)(AudioSource*, PcmFormatRecord*);

// The hook is optional: the default ReportHooks holds a null function.
void scan_starting(const ReportHooks& hooks) {
  if (hooks.scan_starting != nullptr)
    hooks.scan_starting(hooks.user);
}

// The kinds whose report needs only their header: read it, report, release.
template <class Info, EngineResult (*read_header)(EngineFile*, Info**), void (*release)(Info*),
          void (*report)(const Info&, char*, std::size_t)>
EngineResult header_info(EngineFile* file, const ReportHooks&, char* text) {
  Info* info = nullptr;
  EngineResult result = read_header(file, &info);
  // Frees the record at return, after the report has read it. The report dereferences info, so it
  // must stay behind the result check.
  RecordPtr<Info, release> owned(info);
  if (result >= 0)
    report(*info, text, kReportLimit);
  return result;
}

EngineResult video_info(EngineFile* file, const ReportHooks& hooks, char* text) {
  // No owner is made for the file here; closing it is left to mpeg_video_check_file.
  scan_starting(hooks);
  VideoCheckReport report{};
  EngineResult result = mpeg_video_check_file(file, nullptr, &report);
  if (result >= 0)
    mpeg_video_report(report, text, kReportLimit);
  return result;
}

EngineResult zms_info(EngineFile* file, const ReportHooks& hooks, char* text) {
  // Holds the file while the job is made, so a failed demux_job_create still closes it.
  // input.release() later passes it on to the run, which keeps it from being closed twice.
  EngineFilePtr input(file);
  DemuxJob* made = nullptr;
  EngineResult result = demux_job_create(&made);
  DemuxJobPtr job(made);
  if (result < 0)
    return result;
  scan_starting(hooks);
  job->info_only = 1;
  job->select_all = 1;
  result = demux_run_file(job.get(), input.release());
  // The report is drawn from the job, so it has to be written before job is destroyed at return.
  // It is passed kReportBufferSize, 4096, where the other reports here get kReportLimit, 4095.
  if (result >= 0)
    demux_report(job.get(), text, kReportBufferSize);
  return result;
}

// WAV and AIFF differ only in read_header; attaching the file, the data size and the report are
// common to both.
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

EngineResult wave_info(EngineFile* file, const ReportHooks&, char* text) {
  return pcm_info(file, wave_read_header, text);
}

EngineResult aiff_info(EngineFile* file, const ReportHooks&, char* text) {
  return pcm_info(file, aiff_read_header, text);
}

using InfoWork = EngineResult (*)(EngineFile*, const ReportHooks&, char*);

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

} // namespace

EngineResult file_info_report(FileKind kind, EngineFile* file, char* text,
                              const ReportHooks& hooks) {
  // The range is tested first because kind is then used as an index: 7 stops at the first test,
  // FILE_KIND_UNKNOWN at its null entry. No work function takes the file over in these cases, so
  // it is closed here.
  if (kind >= sizeof kInfoWork / sizeof kInfoWork[0] || kInfoWork[kind] == nullptr) {
    file_close(file);
    return ERR_INVALID_PARAMETER;
  }
  return kInfoWork[kind](file, hooks, text);
}
