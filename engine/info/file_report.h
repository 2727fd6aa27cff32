// The information report of one file of a known kind, as both front ends
// show it: the kind's header reader or scan over the open file, then the
// kind's report text (ADS, DUV, WAV and AIFF here; MPEG video by the video
// checker; ZMS by the demultiplexer counting every stream).
#pragma once

#include "engine/engine_file.h"
#include "engine/info/file_kind.h"
#include "engine/result.h"

// Called once before the kinds that scan the whole file (ZMS, MPEG video)
// begin their scan; the console writes the file's name line then.
struct ReportHooks {
  void (*scan_starting)(void* user);
  void* user;
};

// Runs the report work of kind over file, which stands at its start and is
// taken over (closed on every way out). On success the report is appended to
// text, a zeroed buffer of kReportBufferSize bytes; on failure the text holds
// no report and the first error comes back. A kind of no report is
// ERR_INVALID_PARAMETER.
EngineResult file_info_report(FileKind kind, EngineFile* file, char* text,
                              const ReportHooks& hooks = {});
