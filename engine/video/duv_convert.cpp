#include "engine/video/duv_convert.h"

#include <vector>

#include "engine/demux.h"
#include "engine/failure_note.h"
#include "engine/progress_sink.h"
#include "engine/record.h"
#include "engine/temp_file.h"
#include "engine/video/duv_transcoder.h"

namespace {

// The transcoder's pieces gathered into large writes of the output file.
// Every piece passed on reaches the file, also when the conversion fails.
struct OutputBuffer {
  EngineFile* file;
  std::vector<std::uint8_t> bytes;
  std::uint64_t body = 0; // bytes the transcoder passed on so far
};

// The header's size field counts the body and 8 bytes in 32 bits.
inline constexpr std::uint64_t kDuvMaxBodySize = 0xFFFFFFFF - kDuvSizeBias;

inline constexpr std::size_t kOutputBufferSize = 65536;
// The transcoder passes pieces of at most this many bytes.
inline constexpr std::size_t kDuvPieceLimit = 1024;

EngineResult flush_output(OutputBuffer* out) {
  const EngineResult r = file_write_all(out->file, out->bytes.data(), out->bytes.size());
  out->bytes.clear();
  return r;
}

// A body that would outgrow the size field is refused before its first byte
// too many is written.
EngineResult write_to_output(void* user, const std::uint8_t* bytes, std::uint32_t count) {
  auto* out = static_cast<OutputBuffer*>(user);
  if (out->body + count > kDuvMaxBodySize)
    return ERR_FILE_WRITE;
  out->body += count;
  out->bytes.insert(out->bytes.end(), bytes, bytes + count);
  return out->bytes.size() >= kOutputBufferSize ? flush_output(out) : 0;
}

// The results that tell of a fault of the video stream itself.
bool is_stream_fault(EngineResult r) {
  return r == ERR_INVALID_VIDEO_STREAM || r == ERR_VIDEO_NOT_COMPLIANT ||
         r == ERR_INVALID_DATA_FILE;
}

// The input's name as the user gave it.
EngineResult name_input(DuvConvertJob* job, const char* path) {
  return guard_allocation([&] {
    job->input_name = path;
    return EngineResult{0};
  });
}

using TranscoderPtr = RecordPtr<DuvTranscoder, duv_transcoder_destroy>;
using DemuxJobPtr = RecordPtr<DemuxJob, demux_job_destroy>;

// The size of the input; the position goes back to the start.
EngineResult measure(EngineFile* input, std::int64_t* total) {
  EngineResult r = file_seek(input, 0, SeekOrigin::end);
  if (r >= 0)
    r = file_tell(input, total);
  if (r >= 0)
    r = file_seek(input, 0, SeekOrigin::start);
  return r;
}

// Reads the input in chunks into the transcoder with progress.
EngineResult feed_input(DuvConvertJob* job, DuvTranscoder* transcoder,
                        std::vector<std::uint8_t>& chunk, std::int64_t total) {
  std::uint64_t done = 0;
  for (;;) {
    std::size_t count = 0;
    const EngineResult read = file_read(job->input.get(), chunk.data(), chunk.size(), &count);
    if (read < 0) {
      note_failed_file(job->input_name, read);
      return read;
    }
    if (count == 0)
      return 0;
    if (const EngineResult r =
            duv_transcoder_feed(transcoder, chunk.data(), static_cast<std::uint32_t>(count));
        r < 0)
      return r;
    done += count;
    show_wide_progress(done, static_cast<std::uint64_t>(total));
    if (const EngineResult r = poll_abort(); r < 0)
      return r;
  }
}

// Feeds the whole input to the transcoder, then writes what is buffered
// (also after a failure) and, on success, the header.
EngineResult convert(DuvConvertJob* job, DuvTranscoder* transcoder, OutputBuffer* out,
                     std::int64_t total) {
  std::vector<std::uint8_t> chunk;
  if (const EngineResult r = guard_allocation([&] {
        chunk.resize(kDuvConvertChunk);
        return EngineResult{0};
      });
      r < 0)
    return r;
  EngineResult r = feed_input(job, transcoder, chunk, total);
  DuvHeaderBytes header{};
  if (r >= 0)
    r = duv_transcoder_finish(transcoder, &header);
  if (is_stream_fault(r))
    note_failed_file(job->input_name, r);
  const EngineResult flushed = flush_output(out);
  if (r >= 0)
    r = flushed;
  if (r >= 0)
    r = file_seek(job->output.get(), 0, SeekOrigin::start);
  if (r >= 0)
    r = file_write_all(job->output.get(), header.data(), header.size());
  return r;
}

} // namespace

EngineResult duv_convert_create(const char* output_path, int overwrite, DuvConvertJob** job) {
  RecordPtr<DuvConvertJob, duv_convert_release> owned(record_new<DuvConvertJob>());
  *job = nullptr;
  if (owned == nullptr)
    return ERR_OUT_OF_MEMORY;
  EngineFile* output = nullptr;
  if (const EngineResult r = open_output(output_path, overwrite, &output); r < 0)
    return r;
  owned->output.reset(output);
  *job = owned.release();
  return 0;
}

EngineResult duv_convert_attach_mpeg(DuvConvertJob* job, const char* input_path) {
  EngineFile* input = nullptr;
  EngineResult r = open_read(input_path, &input);
  job->input.reset(input);
  // The run measures the input's length first.
  if (r == 0)
    r = file_require_seekable(input);
  if (r == 0)
    r = name_input(job, input_path);
  return r;
}

EngineResult duv_convert_attach_zms(DuvConvertJob* job, const char* input_path, int stream_number) {
  DemuxJob* created = nullptr;
  if (const EngineResult r = demux_job_create(&created); r < 0)
    return r;
  DemuxJobPtr demux(created);
  EngineResult r = temp_file_create(job->temporary_name, nullptr);
  if (r < 0)
    return r;
  r = guard_allocation([&] {
    demux->name = job->temporary_name;
    return EngineResult{0};
  });
  if (r < 0)
    return r;
  demux->overwrite = 1;
  demux->single_video = 1;
  demux->single_video_id = stream_number == kAnyVideoStream ? -1 : 0xE0 + stream_number;
  r = demux_run(demux.get(), input_path);
  if (r < 0)
    return r;
  if (demux->single_video_found == 0)
    return ERR_INVALID_VIDEO_STREAM;
  r = duv_convert_attach_mpeg(job, job->temporary_name.c_str());
  return r < 0 ? r : name_input(job, input_path);
}

EngineResult duv_convert_run(DuvConvertJob* job) {
  OutputBuffer out{job->output.get(), {}};
  if (const EngineResult r = guard_allocation([&] {
        out.bytes.reserve(kOutputBufferSize + kDuvPieceLimit);
        return EngineResult{0};
      });
      r < 0)
    return r;
  DuvTranscoder* created = nullptr;
  if (const EngineResult r = duv_transcoder_create(write_to_output, &out, &created); r < 0)
    return r;
  TranscoderPtr transcoder(created);
  const std::uint8_t room[kDuvHeaderSize] = {};
  EngineResult r = file_write_all(job->output.get(), room, sizeof room);
  std::int64_t total = 0;
  if (r >= 0)
    r = measure(job->input.get(), &total);
  if (r >= 0) {
    begin_phase("start mpeg -> duv convert...");
    r = convert(job, transcoder.get(), &out, total);
  }
  end_phase();
  if (r >= 0)
    r = file_commit(job->output.release());
  return r;
}

void duv_convert_release(DuvConvertJob* job) {
  if (job == nullptr)
    return;
  job->input.reset();
  job->output.reset();
  temp_file_remove(job->temporary_name);
  record_free(job);
}
