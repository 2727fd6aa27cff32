#include "engine/demux.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/failure_note.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"
#include "engine/ps_syntax.h"
#include "engine/zms_reader.h"

namespace {

// The kinds of private stream 1 by the high half of the sub-stream id: the
// flag that selects all of them and the words of their output names.
struct PrivateKind {
  std::uint32_t sub_kind;
  int DemuxJob::*select_all;
  const char* word;
  const char* extension;
};

constexpr PrivateKind kPrivateKinds[] = {
    {SUBSTREAM_DUV, &DemuxJob::all_duv, "duv", "duv"},
    {SUBSTREAM_PCM, &DemuxJob::all_pcm, "pcm", "ads"},
    {SUBSTREAM_ADPCM, &DemuxJob::all_adpcm, "lom", "ads"},
    {SUBSTREAM_DATA, &DemuxJob::all_data, "data", "dat"},
};

const PrivateKind* private_kind(std::uint32_t sub_stream_id) {
  for (const PrivateKind& kind : kPrivateKinds)
    if ((sub_stream_id & SUBSTREAM_KIND_MASK) == kind.sub_kind)
      return &kind;
  return nullptr;
}

bool wanted_single_video(DemuxJob* job, std::uint32_t stream_id) {
  if (job->single_video_id == -1)
    job->single_video_id = static_cast<std::int32_t>(stream_id);
  if (stream_id != static_cast<std::uint32_t>(job->single_video_id))
    return false;
  job->single_video_found = 1;
  return true;
}

bool is_selected(DemuxJob* job, std::uint32_t stream_id, std::uint32_t sub_stream_id) {
  bool video = is_video_stream_id(stream_id);
  if (job->single_video && video && wanted_single_video(job, stream_id))
    return true;
  if ((job->all_video && video) || (job->all_audio && is_audio_stream_id(stream_id)))
    return true;
  if (stream_id != STREAM_PRIVATE_1)
    return false;
  const PrivateKind* kind = private_kind(sub_stream_id);
  return kind != nullptr && job->*kind->select_all;
}

std::uint64_t stream_key(std::uint32_t stream_id, std::uint32_t sub_stream_id) {
  return std::uint64_t{stream_id} << 32 | sub_stream_id;
}

DemuxStream* find_stream(const DemuxJob* job, std::uint32_t stream_id,
                         std::uint32_t sub_stream_id) {
  auto found = job->stream_index.find(stream_key(stream_id, sub_stream_id));
  return found != job->stream_index.end() ? found->second : nullptr;
}

// A failure of an output file, reported on that file.
EngineResult output_failed(const std::string& path, EngineResult code) {
  note_failed_file(path, code);
  return code;
}

// The listed stream of a packet, listing it when selected; null when the
// packet is not wanted.
EngineResult stream_of_packet(DemuxJob* job, std::uint32_t stream_id, std::uint32_t sub_stream_id,
                              DemuxStream** out) {
  *out = find_stream(job, stream_id, sub_stream_id);
  if (*out != nullptr || !(job->select_all || is_selected(job, stream_id, sub_stream_id)))
    return 0;
  DemuxStream* stream = nullptr;
  if (EngineResult result = demux_stream_create(stream_id, sub_stream_id, &stream); result < 0)
    return result;
  if (EngineResult result = demux_add_stream(job, stream); result < 0) {
    demux_stream_destroy(stream);
    return result;
  }
  *out = stream;
  return 0;
}

EngineResult open_output(const DemuxJob* job, DemuxStream* stream) {
  std::string path;
  EngineResult result = guard_allocation([&] {
    if (job->single_video) {
      path = job->name;
      return 0;
    }
    std::string name = demux_output_name(job->name, stream->stream_id, stream->sub_stream_id);
    EngineResult made = name.empty() ? 0 : make_output_path(path, name);
    return made < 0 ? output_failed(join_output_path(name), made) : made;
  });
  if (result < 0 || path.empty())
    return result;
  // The single video goes into a working file of the caller's; every other
  // output is written whole and takes its name when the run has succeeded.
  EngineFile* file = nullptr;
  result = job->single_video ? open_write(path.c_str(), job->overwrite, &file)
                             : open_output(path.c_str(), job->overwrite, &file);
  if (result < 0)
    return output_failed(path, result);
  stream->file.reset(file);
  stream->file_name = std::move(path);
  if (is_verbose()) {
    char line[64];
    std::snprintf(line, sizeof line, "stream id: 0x%02x sub stream id: 0x%08x", stream->stream_id,
                  stream->sub_stream_id);
    print_message(line);
  }
  return 0;
}

// Payloads are collected per stream and written in blocks of this size, so
// every write but the last starts at a multiple of it in the file (fewer,
// page-aligned copies into the system's cache).
constexpr std::size_t kWriteSize = 256 * 1024;

// Writes bytes to the stream's file.
EngineResult write_output(DemuxStream* stream, const std::uint8_t* bytes, std::size_t count) {
  EngineResult result = file_write_all(stream->file.get(), bytes, count);
  return result < 0 ? output_failed(stream->file_name, result) : result;
}

// Writes the first count pending bytes and moves the rest to the front.
EngineResult write_pending(DemuxStream* stream, std::size_t count) {
  EngineResult result = write_output(stream, stream->pending.data(), count);
  stream->pending_size -= count;
  std::memmove(stream->pending.data(), stream->pending.data() + count, stream->pending_size);
  return result;
}

EngineResult flush_stream(DemuxStream* stream) {
  return stream->pending_size > 0 ? write_pending(stream, stream->pending_size) : 0;
}

// At most this many streams collect their payloads, so memory stays small
// however many streams a file holds; the others write each payload at once.
constexpr std::size_t kCollectingStreams = 16;

// A payload (at most 65535 bytes) joins the pending bytes; a whole block
// is written as soon as there is one.
EngineResult write_payload(DemuxJob* job, DemuxStream* stream, const std::uint8_t* payload,
                           std::uint32_t length) {
  if (stream->pending.size() == 0) {
    if (job->collecting == kCollectingStreams)
      return write_output(stream, payload, length);
    if (EngineResult result = stream->pending.allocate(2 * kWriteSize); result < 0)
      return result;
    ++job->collecting;
  }
  std::memcpy(stream->pending.data() + stream->pending_size, payload, length);
  stream->pending_size += length;
  return stream->pending_size >= kWriteSize ? write_pending(stream, kWriteSize) : 0;
}

// Writes what every stream still holds; the first failure.
EngineResult flush_streams(DemuxJob* job) {
  EngineResult first = 0;
  for (DemuxStreamPtr& stream : job->streams)
    if (EngineResult result = flush_stream(stream.get()); result < 0 && first == 0)
      first = result;
  return first;
}

// Puts every stream's file in place of its name; the first failure.
EngineResult commit_streams(DemuxJob* job) {
  EngineResult first = 0;
  for (DemuxStreamPtr& stream : job->streams) {
    if (!stream->file)
      continue;
    const EngineResult result = file_commit(stream->file.release());
    if (result < 0 && first == 0)
      first = output_failed(stream->file_name, result);
  }
  return first;
}

EngineResult on_pack(void* user, const PackHeader* pack) {
  auto* job = static_cast<DemuxJob*>(user);
  if (EngineResult result = poll_abort(); result < 0)
    return result;
  if (job->num_packs == 0)
    job->program_rate = static_cast<std::int32_t>(pack->program_mux_rate);
  ++job->num_packs;
  return 0;
}

EngineResult on_pes(void* user, const PesHeader* header, const std::uint8_t* payload,
                    std::uint32_t length) {
  auto* job = static_cast<DemuxJob*>(user);
  ++job->num_pes_packets;
  std::uint32_t sub_stream_id = header->stream_id == STREAM_PRIVATE_1 ? header->sub_stream_id : 0;
  DemuxStream* stream = nullptr;
  EngineResult result = stream_of_packet(job, header->stream_id, sub_stream_id, &stream);
  if (result < 0 || stream == nullptr)
    return result;
  if (!job->info_only && !stream->file && (result = open_output(job, stream)) < 0)
    return result;
  if (stream->file && (result = write_payload(job, stream, payload, length)) < 0)
    return result;
  ++stream->num_packets;
  return 0;
}

// Appends formatted text after the text already there, cut at capacity.
void append(char* text, std::size_t capacity, const char* format, ...) {
  if (capacity == 0)
    return;
  std::size_t used = std::strlen(text);
  if (used + 1 >= capacity)
    return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text + used, capacity - used, format, arguments);
  va_end(arguments);
}

} // namespace

std::string demux_output_name(const std::string& base, std::uint32_t stream_id,
                              std::uint32_t sub_stream_id) {
  auto name = [&](const char* word, std::uint32_t number, const char* extension) {
    return base + "_" + word + "_" + std::to_string(number) + "." + extension;
  };
  if (is_video_stream_id(stream_id))
    return name("video", stream_id & 0x0F, "m2v");
  if (is_audio_stream_id(stream_id))
    return name("audio", stream_id & 0x1F, "m2a");
  const PrivateKind* kind = stream_id == STREAM_PRIVATE_1 ? private_kind(sub_stream_id) : nullptr;
  return kind != nullptr ? name(kind->word, sub_stream_id & 0xFFFF, kind->extension)
                         : std::string();
}

EngineResult demux_stream_create(std::uint32_t stream_id, std::uint32_t sub_stream_id,
                                 DemuxStream** stream) {
  EngineResult result = record_create(stream);
  if (result == 0) {
    (*stream)->stream_id = stream_id;
    (*stream)->sub_stream_id = sub_stream_id;
  }
  return result;
}

void demux_stream_destroy(DemuxStream* stream) { record_free(stream); }

EngineResult demux_job_create(DemuxJob** job) { return record_create(job); }

void demux_job_destroy(DemuxJob* job) { record_free(job); }

EngineResult demux_add_stream(DemuxJob* job, DemuxStream* stream) {
  return guard_allocation([&] {
    auto [entry, added] =
        job->stream_index.try_emplace(stream_key(stream->stream_id, stream->sub_stream_id), stream);
    if (!added)
      return 0;
    try {
      job->streams.emplace_back(stream);
    } catch (...) {
      job->stream_index.erase(entry);
      throw;
    }
    return 1;
  });
}

EngineResult demux_run(DemuxJob* job, const char* path) {
  EngineFile* file = nullptr;
  EngineResult result = open_read(path, &file);
  return result < 0 ? result : demux_run_file(job, file);
}

EngineResult demux_run_file(DemuxJob* job, EngineFile* file) {
  const ZmsReaderConfig config{sizeof(ZmsReaderConfig), job, on_pes, on_pack};
  ZmsReader* reader = nullptr;
  EngineResult result = zms_reader_open_file(&config, file, &reader);
  if (result < 0)
    return result;
  result = zms_reader_run(reader);
  zms_reader_close(reader);
  EngineResult flushed = flush_streams(job);
  if (result >= 0 && flushed < 0)
    result = flushed;
  if (result < 0) {
    for (DemuxStreamPtr& stream : job->streams)
      stream->file.reset(); // what was written takes no name
    return result;
  }
  const EngineResult committed = commit_streams(job);
  return committed < 0 ? committed : result;
}

void demux_report(const DemuxJob* job, char* text, std::size_t capacity) {
  auto rate = static_cast<std::uint32_t>(job->program_rate);
  append(text, capacity, "num of pack        : %10u\n", job->num_packs);
  append(text, capacity, "num of PES packet  : %10u\n",
         static_cast<std::uint32_t>(job->num_pes_packets));
  append(text, capacity, "program stream rate: %10u (byte/sec) %5u (kbit/sec)\n", rate,
         rate * 8u / 1000u);
  append(text, capacity, "num of stream      : %10u\n",
         static_cast<std::uint32_t>(job->streams.size()));
  for (const DemuxStreamPtr& stream : job->streams) {
    append(text, capacity, "\nstream id          :       0x%02x\n", stream->stream_id);
    if (stream->sub_stream_id != 0)
      append(text, capacity, "sub stream id      : 0x%08x\n", stream->sub_stream_id);
    append(text, capacity, "num of packet      : %10u\n",
           static_cast<std::uint32_t>(stream->num_packets));
    if (!stream->file_name.empty())
      append(text, capacity, "stream file name   : %s\n", stream->file_name.c_str());
  }
}
