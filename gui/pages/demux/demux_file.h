// One file of a Demux batch: a ZMS program stream into the files of all its
// streams, or of the one stream chosen, in the output folder, named after the
// input's base name ("<base>_video_0.m2v", ...).
#pragma once

#include <cstdint>
#include <string>

#include "gui/pages/list/output_conflicts.h"

// The Stream choice: "1:All" or one stream of a kind with the stream number.
enum class DemuxChoice { all = 0, mpeg_video, mpeg_audio, duv, pcm, adpcm, data };
inline constexpr int kDemuxChoiceCount = 7;

struct DemuxSelection {
  DemuxChoice choice = DemuxChoice::all;
  std::uint32_t number = 0; // 0 to 65535; each kind allows less or all of it
  int overwrite = 0;
};

// Demultiplexes one input and logs the demultiplexer's report; false after
// its failure was reported ("invalid stream select number range" for a
// number the kind does not have).
bool demux_file(const std::string& input, const DemuxSelection& selection);

// The files demultiplexing the input may write: the chosen stream's file, or
// for "1:All" every name a stream of the input could have.
EntryOutputs demux_outputs(const std::string& input, const DemuxSelection& selection);
