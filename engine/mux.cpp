#include "engine/mux.h"

#include <algorithm>

#include "engine/failure_note.h"
#include "engine/mux_core.h"
#include "engine/progress_sink.h"
#include "engine/ps_syntax.h"
#include "engine/record.h"
#include "engine/temp_file.h"

namespace {

// Preset offsets of the picture index records before they are read.
constexpr std::uint64_t kNoCurrentPicture = 0;
constexpr std::uint64_t kIndexExhausted = UINT64_MAX;
// Input bytes read at a time, at most.
constexpr std::size_t kReadAheadSize = 262144;

enum class InputKind { none, video, file, ads };

InputKind input_kind(std::uint32_t stream_id, std::uint32_t sub_stream_id) {
  if (is_video_stream_id(stream_id))
    return InputKind::video;
  if (stream_id != STREAM_PRIVATE_1)
    return InputKind::none;
  switch (sub_stream_id & SUBSTREAM_KIND_MASK) {
  case SUBSTREAM_DUV:
  case SUBSTREAM_DATA:
    return InputKind::file;
  case SUBSTREAM_PCM:
  case SUBSTREAM_ADPCM:
    return InputKind::ads;
  default:
    return InputKind::none;
  }
}

void input_destroy(MuxInput* input) {
  file_close(input->file);
  ads_file_info_release(input->ads);
  temp_file_remove(input->index_path);
  record_free(input);
}

// Opens a file to be carried as it is; size = its length, so a file that
// cannot tell it (a pipe) is refused.
EngineResult open_plain(MuxInput* input) {
  EngineResult r = open_read(input->path.c_str(), &input->file);
  if (r == 0)
    r = file_require_seekable(input->file);
  std::int64_t length = 0;
  if (r == 0)
    r = file_length(input->file, &length);
  input->size = static_cast<std::uint64_t>(length);
  return r;
}

EngineResult open_ads(MuxInput* input) {
  EngineResult r = ads_read_header(input->path.c_str(), &input->ads);
  if (r < 0)
    return r;
  input->rate = ads_byte_rate(input->ads);
  input->size = kAdsHeaderSize + std::uint64_t{input->ads->body_size};
  return 0;
}

// The next record of the index into *record; false (record untouched) when
// none is left.
bool next_picture(PictureIndexReader& index, PictureIndexRecord* record) {
  if (index.read == index.records.size())
    return false;
  *record = index.records[index.read++];
  return true;
}

// Reads the whole picture index and removes its file, so that no temporary
// file outlives the check and removing it never waits for the output written
// later; then takes its first two records. With a single picture the next one
// would start at the end of the video.
EngineResult read_index(MuxInput* input) {
  PictureIndexReader& index = input->index;
  EngineFile* raw = nullptr;
  EngineResult r = open_read(input->index_path.c_str(), &raw);
  EngineFilePtr file(raw);
  PictureIndexRecord record{};
  while (r == 0 && (r = picture_index_read(file.get(), &record)) == 0)
    index.records.push_back(record);
  if (r < 0)
    return r;
  file.reset();
  temp_file_remove(input->index_path);
  index.current.offset = kNoCurrentPicture;
  index.next.offset = input->size;
  index.position = 0;
  if (next_picture(index, &index.current))
    next_picture(index, &index.next);
  input->first_unit_size =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(index.next.offset, UINT32_MAX));
  return 0;
}

// The rate a checked video is carried at: the one its sequence header gives,
// or its average when the header gives none.
std::uint32_t video_rate(const VideoCheckReport& report) {
  return mpeg_video_bit_rate_unknown(report) ? mpeg_video_average_bit_rate(report)
                                             : report.bit_rate;
}

// Opens the video, checks it (writing its picture index to a fresh temporary
// file) and reads the index.
EngineResult open_video(MuxInput* input) {
  if (EngineResult r = open_plain(input); r < 0)
    return r;
  if (EngineResult r = temp_file_create(input->index_path, nullptr); r < 0)
    return r;
  VideoCheckReport report{};
  EngineResult r = mpeg_video_check(input->path.c_str(), input->index_path.c_str(), &report);
  // Without pictures there is nothing to carry and no time to start from.
  if (r >= 0 && report.frames == 0)
    r = ERR_INVALID_VIDEO_STREAM;
  if (r < 0) {
    temp_file_remove(input->index_path);
    return r;
  }
  input->rate = video_rate(report);
  input->buffer_size = report.vbv_buffer_size + kMuxVideoBufferMargin;
  input->start_time = report.first_presentation_time;
  return guard_allocation([&] { return read_index(input); });
}

// Finds the picture whose start code lies first in the packet of count bytes
// at the video position and gives the packet its time stamps.
void stamp_video_packet(PictureIndexReader& index, MuxStreamState* stream, std::uint32_t count) {
  const std::uint64_t position = index.position;
  const PictureIndexRecord* picture = nullptr;
  while (picture == nullptr) {
    if (index.current.offset >= position) {
      picture = &index.current;
    } else if (index.next.offset > position) {
      picture = &index.next;
    } else {
      index.current = index.next;
      index.next.offset = kIndexExhausted;
      next_picture(index, &index.next);
    }
  }
  if (picture->offset - position < count) {
    stream->picture_pts = picture->presentation_time * kMuxClockRate;
    stream->picture_dts = picture->decoding_time * kMuxClockRate;
    stream->mode = stream->picture_pts != stream->picture_dts ? MUX_STAMP_PICTURE_PTS_DTS
                                                              : MUX_STAMP_PICTURE_PTS;
  } else {
    stream->mode = MUX_STAMP_NONE;
  }
  index.position += count;
}

// How many bytes an input reads ahead: its share of the job's budget, and
// no more than it has left.
std::size_t read_ahead_size(const MuxJob* job, const MuxInput* input) {
  const std::size_t share = std::min(kReadAheadSize, kMuxReadAheadBudget / job->inputs.size());
  return std::min<std::size_t>(share, input->size - std::min(input->size, input->consumed));
}

// Copies up to size bytes of the input file, reading ahead in pieces of
// ahead_size bytes (straight into out when those would be no larger);
// *count falls short only at the end of the file.
EngineResult read_buffered(MuxInput* input, EngineFile* file, std::uint8_t* out, std::size_t size,
                           std::size_t ahead_size, std::size_t* count) {
  *count = 0;
  std::vector<std::uint8_t>& ahead = input->read_ahead;
  while (*count < size) {
    if (input->read_position == ahead.size()) {
      if (ahead_size <= size - *count) {
        std::size_t got = 0;
        EngineResult r = file_read_full(file, out + *count, size - *count, &got);
        *count += got;
        return r;
      }
      ahead.resize(ahead_size);
      std::size_t got = 0;
      EngineResult r = file_read_full(file, ahead.data(), ahead.size(), &got);
      ahead.resize(r < 0 ? 0 : got);
      input->read_position = 0;
      if (r < 0)
        return r;
      if (got == 0)
        break;
    }
    std::size_t n = std::min(size - *count, ahead.size() - input->read_position);
    std::copy_n(ahead.data() + input->read_position, n, out + *count);
    input->read_position += n;
    *count += n;
  }
  return 0;
}

std::uint64_t input_key(std::uint32_t stream_id, std::uint32_t sub_stream_id) {
  return std::uint64_t{stream_id} << 32 | sub_stream_id;
}

MuxInput* find_input(const MuxJob* job, std::uint32_t stream_id, std::uint32_t sub_stream_id) {
  auto found = job->input_index.find(input_key(stream_id, sub_stream_id));
  return found != job->input_index.end() ? found->second : nullptr;
}

// The core's read callback: the next bytes of the stream's input.
EngineResult read_input(void* user, MuxStreamState* stream, PesHeader*, std::uint8_t* payload,
                        std::uint32_t capacity, std::uint32_t* count) {
  auto* job = static_cast<MuxJob*>(user);
  *count = 0;
  MuxInput* input = find_input(job, stream->settings.stream_id, stream->settings.sub_stream_id);
  if (input == nullptr)
    return ERR_INVALID_PARAMETER;
  InputKind kind = input_kind(input->stream_id, input->sub_stream_id);
  EngineFile* file = kind == InputKind::ads ? input->ads->file : input->file;
  if (kind == InputKind::none || file == nullptr)
    return ERR_INVALID_PARAMETER;

  const auto wanted = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(capacity, input->size - std::min(input->size, input->consumed)));
  std::size_t got = 0;
  EngineResult r = guard_allocation([&] {
    return read_buffered(input, file, payload, wanted, read_ahead_size(job, input), &got);
  });
  if (r < 0)
    return r;
  auto n = static_cast<std::uint32_t>(got);
  if (kind == InputKind::video)
    stamp_video_packet(input->index, stream, n);
  *count = n;
  input->consumed += n;
  job->done_size += n;
  show_wide_progress(job->done_size, job->total_size);
  if (r = poll_abort(); r < 0)
    return r;
  // An input that ends before its size is finished too.
  if (input->consumed < input->size && n == wanted)
    return 0;
  std::vector<std::uint8_t>().swap(input->read_ahead);
  return 1;
}

std::uint32_t or_default(std::uint32_t value, std::uint32_t other, std::uint32_t fallback) {
  return value != 0 && other != 0 ? value : fallback;
}

MuxStreamSettings core_settings(const MuxInput* input) {
  MuxStreamSettings s{};
  s.size = kMuxStreamSettingsSize;
  s.stream_id = input->stream_id;
  s.sub_stream_id = input->sub_stream_id;
  s.min_packet_size =
      or_default(input->min_packet_size, input->max_packet_size, kMuxDefaultMinPacketSize);
  s.max_packet_size =
      or_default(input->max_packet_size, input->min_packet_size, kMuxDefaultMaxPacketSize);
  s.rate = input->rate;
  s.first_unit_size = input->first_unit_size;
  s.start_time = input->start_time;
  s.buffer_size = input->buffer_size;
  return s;
}

EngineResult add_core_streams(MuxCore* core, const std::vector<MuxStreamSettings>& streams) {
  for (const MuxStreamSettings& s : streams)
    if (EngineResult r = mux_core_add_stream(core, &s); r < 0)
      return r;
  return 0;
}

// The program rate when the job gives none: the sum of the inputs' rates,
// refused when it does not fit the 22 bits of program_mux_rate.
EngineResult sum_rates(MuxJob* job) {
  std::uint64_t sum = 0;
  for (const MuxInput* input : job->inputs)
    sum += input->rate;
  if (sum > kMuxMaxRate)
    return ERR_RATE_LIMIT_OVER;
  job->rate = static_cast<std::uint32_t>(sum);
  return 0;
}

// The check of an input gives the rate of the kinds it can measure (video,
// ADS); a DUV or data stream has only the rate its mux file gives. One without
// is refused, and the report names its input and says why.
EngineResult check_rates_given(const MuxJob& job) {
  for (const MuxInput* input : job.inputs)
    if (input->rate == 0) {
      note_failed_file(input->path, ERR_INVALID_PARAMETER);
      note_failure_cause("this stream has no rate: a DUV or data stream needs a rate line",
                         ERR_INVALID_PARAMETER);
      return ERR_INVALID_PARAMETER;
    }
  return 0;
}

// The core's configuration and stream settings of the job, every one
// checked, so that a job that cannot be multiplexed is refused before its
// output exists.
EngineResult prepare_core(MuxJob* job, MuxCoreConfig* config,
                          std::vector<MuxStreamSettings>* streams) {
  if (EngineResult r = check_rates_given(*job); r < 0)
    return r;
  if (job->rate == 0)
    if (EngineResult r = sum_rates(job); r < 0)
      return r;
  *config = MuxCoreConfig{};
  config->size = kMuxCoreConfigSize;
  config->user = job;
  config->read = read_input;
  config->min_pack_size = or_default(job->min_pack_size, job->max_pack_size, kMuxDefaultPackSize);
  config->max_pack_size = or_default(job->max_pack_size, job->min_pack_size, kMuxDefaultPackSize);
  config->rate = job->rate;
  EngineResult r = guard_allocation([&] {
    streams->reserve(job->inputs.size());
    for (const MuxInput* input : job->inputs)
      streams->push_back(core_settings(input));
    return 0;
  });
  if (r == 0)
    r = mux_core_check_config(config);
  return r < 0 ? r : mux_core_check_streams(config, *streams);
}

EngineResult run_core(MuxJob* job, const char* output_path, int overwrite) {
  MuxCoreConfig config;
  std::vector<MuxStreamSettings> streams;
  EngineResult r = prepare_core(job, &config, &streams);
  MuxCore* core = nullptr;
  if (r == 0)
    r = mux_core_open(output_path, overwrite, &config, &core);
  if (r == 0)
    r = add_core_streams(core, streams);
  if (r == 0) {
    begin_phase("start mux...");
    r = mux_core_run(core);
  }
  end_phase();
  if (r < 0) {
    mux_core_discard(core);
    return r;
  }
  return mux_core_close(core);
}

} // namespace

EngineResult mux_job_create(MuxJob** job) { return record_create(job); }

void mux_job_destroy(MuxJob* job) {
  if (job == nullptr)
    return;
  for (MuxInput* input : job->inputs)
    input_destroy(input);
  record_free(job);
}

EngineResult mux_job_add_stream(MuxJob* job, std::uint32_t stream_id, std::uint32_t sub_stream_id,
                                MuxInput** input) {
  *input = nullptr;
  if (find_input(job, stream_id, sub_stream_id) != nullptr)
    return MUX_DUPLICATE_STREAM;
  MuxInput* created = nullptr;
  if (EngineResult r = record_create(&created); r < 0)
    return r;
  created->stream_id = stream_id;
  created->sub_stream_id = sub_stream_id;
  EngineResult r = guard_allocation([&] {
    auto entry = job->input_index.emplace(input_key(stream_id, sub_stream_id), created).first;
    try {
      job->inputs.push_back(created);
    } catch (...) {
      job->input_index.erase(entry);
      throw;
    }
    return 0;
  });
  if (r < 0) {
    record_free(created);
    return r;
  }
  *input = created;
  return 0;
}

EngineResult mux_input_open(MuxInput* input, const char* path) {
  InputKind kind = input_kind(input->stream_id, input->sub_stream_id);
  if (kind == InputKind::none)
    return ERR_INVALID_PARAMETER;
  EngineResult r = guard_allocation([&] {
    input->path = path;
    return 0;
  });
  if (r < 0)
    return r;
  switch (kind) {
  case InputKind::video:
    return open_video(input);
  case InputKind::ads:
    return open_ads(input);
  default:
    return open_plain(input);
  }
}

EngineResult mux_run(MuxJob* job, const char* output_path, int overwrite) {
  job->total_size = 0;
  job->done_size = 0;
  for (const MuxInput* input : job->inputs)
    job->total_size += input->size;
  return run_core(job, output_path, overwrite);
}
