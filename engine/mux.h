// The multiplexer job: the program settings and one input per elementary
// stream (MPEG video, DUV, ADS sound, data), the per-kind opening and checks,
// and the run that feeds the inputs through the packet scheduler into one
// program stream file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/ads_file.h"
#include "engine/engine_file.h"
#include "engine/result.h"
#include "engine/video/mpeg_video_check.h"

// Pack size used when either pack size limit of a job is 0.
inline constexpr std::uint32_t kMuxDefaultPackSize = 16384;
// PES packet sizes used when either packet size limit of a stream is 0.
inline constexpr std::uint32_t kMuxDefaultMinPacketSize = 2048;
inline constexpr std::uint32_t kMuxDefaultMaxPacketSize = 4096;
// Bits added to a video stream's VBV buffer size to give its P-STD buffer.
inline constexpr std::uint32_t kMuxVideoBufferMargin = 6144;

// mux_job_add_stream: the job already has an input with the same two ids.
inline constexpr EngineResult MUX_DUPLICATE_STREAM = 1;

// Where a video input stands in its picture index while it is packetised.
struct PictureIndexReader {
  std::vector<PictureIndexRecord> records; // the whole index, read when the input opened
  std::size_t read;                        // records taken from it so far
  PictureIndexRecord current;
  PictureIndexRecord next;
  std::uint64_t position; // bytes of the video file handed out so far
};

// One elementary stream of a job.
struct MuxInput {
  std::uint32_t stream_id;
  std::uint32_t sub_stream_id; // 0 for video
  std::uint32_t min_packet_size;
  std::uint32_t max_packet_size;
  std::uint32_t rate;            // bytes per second
  std::uint32_t first_unit_size; // video: offset of the second picture (at most 0xFFFFFFFF)
  double start_time;             // video: first presentation time in seconds
  std::uint32_t buffer_size;     // video: VBV bits + kMuxVideoBufferMargin
  EngineFile* file;              // video, DUV and data input
  AdsFileInfo* ads;              // ADS input (PCM and ADPCM)
  PictureIndexReader index;      // video only
  std::string path;
  std::string index_path;               // temporary picture index until it has been read
  std::uint64_t size;                   // bytes of this input to multiplex
  std::uint64_t consumed;               // bytes handed to the scheduler so far
  std::vector<std::uint8_t> read_ahead; // input read in pieces of its share of kMuxReadAheadBudget
  std::size_t read_position;            // next byte of read_ahead to hand out
};

// Bytes all inputs of a job may hold read ahead together, whatever their count.
inline constexpr std::size_t kMuxReadAheadBudget = 4 * 1024 * 1024;

// A whole multiplex: settings and inputs in the order added.
struct MuxJob {
  std::uint32_t min_pack_size;
  std::uint32_t max_pack_size;
  std::uint32_t rate; // program rate in bytes per second; 0: the sum of the inputs
  std::vector<MuxInput*> inputs;
  // The inputs by stream id (high half) and sub-stream id (low half).
  std::unordered_map<std::uint64_t, MuxInput*> input_index;
  std::uint64_t total_size; // progress total
  std::uint64_t done_size;  // input bytes handed to the scheduler so far
};

// Creates an empty job: 0 or ERR_OUT_OF_MEMORY (*job null).
EngineResult mux_job_create(MuxJob** job);
// Destroys every input (closing its files, removing a picture index file
// still there) and the job; null is allowed.
void mux_job_destroy(MuxJob* job);

// Appends a new input with the two ids: 0 with *input set, MUX_DUPLICATE_STREAM
// (nothing added, *input null) when the job already has those ids, or
// ERR_OUT_OF_MEMORY.
EngineResult mux_job_add_stream(MuxJob* job, std::uint32_t stream_id, std::uint32_t sub_stream_id,
                                MuxInput** input);
// Opens and checks the input file by the kind its ids give: MPEG video is
// checked and indexed, ADS files give their byte rate, DUV and data files are
// taken as they are. ERR_INVALID_PARAMETER for ids of no kind. Inputs are
// measured and read again, so one that cannot seek (a pipe) is refused
// (file_require_seekable). A video without pictures is
// ERR_INVALID_VIDEO_STREAM; one whose sequence header gives no bit rate (0 or
// all ones) is carried at its average rate (mpeg_video_average_bit_rate).
EngineResult mux_input_open(MuxInput* input, const char* path);

// Multiplexes every input of the job into the program stream file at
// output_path: 0 or the first error (the file written so far stays). Every
// setting is checked before the output is created (mux_core_check_config and
// mux_core_check_streams); a program rate that would not fit 22 bits is
// ERR_RATE_LIMIT_OVER.
EngineResult mux_run(MuxJob* job, const char* output_path, int overwrite);
