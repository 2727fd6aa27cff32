// The demultiplexer: reads a ZMS program stream from start to end, counts
// packs, packets and streams, and writes the payload of each selected stream
// into its own elementary-stream file. With info_only set it only counts
// (the program-stream information report). In single-video mode it pulls one
// video stream into the file named by the job's name.
//
// Use: demux_job_create, set fields and/or demux_add_stream, demux_run once,
// demux_report, demux_job_destroy (which closes every output file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine_file.h"
#include "engine/record.h"
#include "engine/result.h"
#include "engine/zms_reader.h"

struct DemuxStream {
  std::uint32_t stream_id;
  std::uint32_t sub_stream_id; // for stream id 0xBD, else 0
  std::int32_t num_packets;    // PES packets of this stream seen
  EngineFilePtr file;          // the open output file, if any
  std::string file_name;       // its path; empty while no file was opened
  PageBuffer pending;          // payload bytes not yet written to the file
  std::size_t pending_size;
};

// Allocates a stream record: 0 or ERR_OUT_OF_MEMORY (*stream null).
EngineResult demux_stream_create(std::uint32_t stream_id, std::uint32_t sub_stream_id,
                                 DemuxStream** stream);
// Closes the stream's file and frees it; null is allowed.
void demux_stream_destroy(DemuxStream* stream);

using DemuxStreamPtr = RecordPtr<DemuxStream, demux_stream_destroy>;

struct DemuxJob {
  std::uint32_t num_packs;
  std::int32_t num_pes_packets; // padding packets excluded
  std::int32_t program_rate;    // program_mux_rate of the first pack, bytes per second
  int info_only;                // count only, write no file
  int select_all;               // every stream is selected
  int overwrite;                // passed to open_write for every output file
  int all_video, all_audio, all_duv, all_pcm, all_adpcm, all_data; // whole kinds selected
  // Single-video mode: the video stream single_video_id (-1: the first video
  // stream met, which then becomes its id) is written to the path in name.
  int single_video;
  std::int32_t single_video_id;
  int single_video_found; // a packet of the wanted video stream was seen
  // Base name of the output files; in single-video mode the whole output path.
  std::string name;
  std::vector<DemuxStreamPtr> streams; // selected beforehand or met, in order
  // The listed streams by stream id (high half) and sub-stream id (low half).
  std::unordered_map<std::uint64_t, DemuxStream*> stream_index;
  std::size_t collecting; // streams that hold a buffer of pending payload
};

// Allocates a zero-filled job: 0 or ERR_OUT_OF_MEMORY (*job null).
EngineResult demux_job_create(DemuxJob** job);
// Closes every output file and frees the streams and the job; null is allowed.
void demux_job_destroy(DemuxJob* job);

// Lists a stream (selecting it): 1 when appended, the job then owns it; 0
// when the same stream id and sub-stream id is already listed, or
// ERR_OUT_OF_MEMORY; in both cases the caller keeps and destroys its stream.
EngineResult demux_add_stream(DemuxJob* job, DemuxStream* stream);

// Demultiplexes the file: 0 at the program end code, RESULT_END_OF_FILE when
// the file ended without it, else the first failure. Output files are
// opened (with make_output_path and open_output, except in single-video mode)
// at the first packet of their stream. Payloads are written in large pieces;
// when the run has succeeded every stream's file takes its name at once; a
// failed run removes what it wrote and leaves every name as it stood. A failure of an output file is noted on that file
// (failure_note.h), so it is reported there rather than on the input.
EngineResult demux_run(DemuxJob* job, const char* path);
// The same over a file already open at its start, which the run takes over
// and closes; a pipe will do.
EngineResult demux_run_file(DemuxJob* job, EngineFile* file);

// The output file name of a stream of the job's base name: "<base>_video_<n>.m2v",
// "_audio_<n>.m2a", "_data_<n>.dat", "_pcm_<n>.ads", "_lom_<n>.ads" or
// "_duv_<n>.duv"; "" for a stream of no kind with an output.
std::string demux_output_name(const std::string& base, std::uint32_t stream_id,
                              std::uint32_t sub_stream_id);

// Appends the report of the run to the zero-terminated text, never beyond
// capacity bytes (terminator included).
void demux_report(const DemuxJob* job, char* text, std::size_t capacity);
