// One MPEG-to-DUV conversion between files: the output is opened at create,
// the input attached as an MPEG video file or as the video stream of a ZMS
// program stream (demultiplexed into a temporary file first), and run
// converts it through the DuvTranscoder in reads of 65,536 bytes.
//
// Use: duv_convert_create, one attach, duv_convert_run, and
// duv_convert_release in every case once the job exists.
#pragma once

#include <string>

#include "engine/engine_file.h"
#include "engine/result.h"

struct DuvConvertJob {
  EngineFilePtr input;        // the MPEG video input, null until attached
  EngineFilePtr output;       // the DUV output
  std::string temporary_name; // the demultiplexed video of a ZMS input, else empty
  std::string input_name;     // the file the user named as input: faults of the stream name it
};

// The input is read in chunks of this size.
inline constexpr std::size_t kDuvConvertChunk = 65536;
// The video stream number of attach_zms that takes the first video stream met.
inline constexpr int kAnyVideoStream = -1;

// Allocates the job and opens the output (open_output with overwrite: a
// temporary file beside the name); on failure nothing is left and *job is null.
EngineResult duv_convert_create(const char* output_path, int overwrite, DuvConvertJob** job);
// Opens an MPEG video elementary stream as the input; one that cannot seek
// (a pipe) is refused (file_require_seekable).
EngineResult duv_convert_attach_mpeg(DuvConvertJob* job, const char* input_path);
// Demultiplexes video stream 0xE0 + stream_number (0..15, or kAnyVideoStream
// for the first one met) of a ZMS file into a temporary file and opens that
// as the input. ERR_INVALID_VIDEO_STREAM when the stream is not there.
EngineResult duv_convert_attach_zms(DuvConvertJob* job, const char* input_path, int stream_number);
// Writes room for the header, converts the whole input with progress, and
// writes the header at the start; then the output takes the place of its
// name. A fault of the video stream or a failed read of it is noted on the
// input's name (failure_note.h), so that the report names the input rather
// than the output. After a failure the output is removed when the job is
// released and the name stays as it stood. A body too large for the header's 32-bit size
// field stops the run with ERR_FILE_WRITE before it passes the limit.
EngineResult duv_convert_run(DuvConvertJob* job);
// Closes both files, deletes the temporary file if any, frees the job; null
// is allowed.
void duv_convert_release(DuvConvertJob* job);
