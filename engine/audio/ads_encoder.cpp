#include "engine/audio/ads_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/adpcm_block_stream.h"
#include "engine/byte_order.h"
#include "engine/error_text.h"
#include "engine/failure_note.h"
#include "engine/progress_sink.h"
#include "engine/record.h"
#include "engine/temp_file.h"

namespace {

constexpr std::size_t kBlockBytes = 16;
constexpr std::size_t kBlockSamples = 28;

// begin_phase now, end_phase on every way out.
class Phase {
public:
  explicit Phase(const char* caption) { begin_phase(caption); }
  ~Phase() { end_phase(); }
  Phase(const Phase&) = delete;
  Phase& operator=(const Phase&) = delete;
};

// After one unit of work went out (with result r): adds its input bytes to
// done, shows progress and polls for an abort. The first failure wins.
EngineResult unit_done(EngineResult r, std::uint64_t& done, std::size_t bytes,
                       std::uint64_t total) {
  if (r < 0)
    return r;
  done += bytes;
  show_wide_progress(done, total);
  return poll_abort();
}

std::size_t channel_count(const AdsEncoder& encoder) { return encoder.sample.stereo ? 2 : 1; }

// How the samples ads_encoder_read_input delivers are stored: wide samples
// come narrowed to signed 16-bit little endian, the others as in the input.
PcmSampleFormat delivered_format(const AdsEncoder& encoder) {
  PcmSampleFormat format = encoder.sample;
  if (format.wide_bytes != 0)
    format = PcmSampleFormat{0, 0, format.stereo, 0, format.sample_rate, 0, 0};
  return format;
}

// The bytes ads_encoder_read_input delivers for bytes of input sample data.
std::uint64_t delivered_bytes(const AdsEncoder& encoder, std::uint64_t bytes) {
  const auto wide = static_cast<std::uint64_t>(encoder.sample.wide_bytes);
  return wide == 0 ? bytes : bytes / wide * 2;
}

constexpr std::size_t kWriteBehindBytes = 64 * 1024;

// Collects small writes to a file into large ones; counted (if given) adds
// the bytes that reached the file.
class WriteBuffer {
public:
  explicit WriteBuffer(EngineFile* file, std::uint32_t* counted = nullptr)
      : file_(file), counted_(counted) {}
  WriteBuffer(const WriteBuffer&) = delete;
  WriteBuffer& operator=(const WriteBuffer&) = delete;

  EngineResult put(const std::uint8_t* bytes, std::size_t size) {
    return guard_allocation([&]() -> EngineResult {
      held_.insert(held_.end(), bytes, bytes + size);
      return held_.size() >= kWriteBehindBytes ? flush() : 0;
    });
  }

  EngineResult flush() {
    std::size_t written = 0;
    EngineResult r = file_write(file_, held_.data(), held_.size(), &written);
    if (counted_ != nullptr)
      *counted_ += static_cast<std::uint32_t>(written);
    const bool whole = written == held_.size();
    held_.clear();
    if (r < 0)
      return r;
    return whole ? 0 : ERR_FILE_WRITE;
  }

  // The sink of a block stream writing into a buffer.
  static EngineResult put_block(void* user, const std::uint8_t* block, std::size_t size) {
    return static_cast<WriteBuffer*>(user)->put(block, size);
  }

private:
  EngineFile* file_;
  std::uint32_t* counted_;
  std::vector<std::uint8_t> held_;
};

// Writes what the buffer still holds, also after a failure or an abort, so
// the body keeps every unit made; the first failure is the result.
EngineResult flush_after(WriteBuffer& out, EngineResult result) {
  const EngineResult flushed = out.flush();
  return result < 0 ? result : flushed;
}

// One unit per read: the input's samples for interleave size bytes of every
// channel, made signed 16-bit little endian and split by channel.
EngineResult run_pcm(AdsEncoder* encoder) {
  const std::size_t channels = channel_count(*encoder);
  const std::size_t interleave = encoder->interleave_size;
  const std::size_t unit = channels * interleave;
  const PcmSampleFormat format = delivered_format(*encoder);
  const bool eight_bit = format.eight_bit != 0;
  const std::uint64_t total_bytes = delivered_bytes(*encoder, encoder->input_size);
  const std::size_t read_size = eight_bit ? channels * (interleave / 2) : unit;
  Phase phase(eight_bit ? "processing 8 bit PCM..." : "processing 16 bit PCM...");
  WriteBuffer body(encoder->writer->file, &encoder->writer->header.body_size);
  return flush_after(
      body, guard_allocation([&]() -> EngineResult {
        std::vector<std::uint8_t> narrow(eight_bit ? read_size : 0);
        std::vector<std::uint8_t> samples(unit);
        std::vector<std::uint8_t> split(channels == 2 ? unit : 0);
        std::uint8_t* read_into = eight_bit ? narrow.data() : samples.data();
        std::uint64_t total = 0;
        for (;;) {
          std::size_t got = 0;
          EngineResult r = ads_encoder_read_input(encoder, read_into, read_size, &got);
          if (r < 0)
            return r;
          if (got == 0)
            return 0;
          if (eight_bit) {
            std::fill(samples.begin(), samples.end(), 0);
            widen_8bit_samples(format, narrow.data(), samples.data(), got);
          } else {
            std::fill(samples.begin() + static_cast<std::ptrdiff_t>(got), samples.end(), 0);
            normalize_16bit_samples(format, samples.data(), got / 2);
          }
          const std::uint8_t* unit_bytes = samples.data();
          if (channels == 2) {
            split_stereo_chunk(samples.data(), split.data(), interleave);
            unit_bytes = split.data();
          }
          r = unit_done(body.put(unit_bytes, unit), total, got, total_bytes);
          if (r < 0)
            return r;
        }
      }));
}

// Channel c of count frames as signed 16-bit samples.
void pick_channel(const PcmSampleFormat& format, const std::uint8_t* frames, std::size_t count,
                  std::size_t channels, std::size_t c, std::int16_t* out) {
  if (!format.eight_bit && !format.big_endian && !format.unsigned_samples) {
    // Already signed little endian: nothing to convert.
    for (std::size_t f = 0; f < count; ++f)
      out[f] = static_cast<std::int16_t>(load_le16(frames + 2 * (f * channels + c)));
    return;
  }
  std::uint8_t picked[2 * kBlockSamples];
  if (format.eight_bit) {
    std::uint8_t narrow[kBlockSamples];
    for (std::size_t f = 0; f < count; ++f)
      narrow[f] = frames[f * channels + c];
    widen_8bit_samples(format, narrow, picked, count);
  } else {
    for (std::size_t f = 0; f < count; ++f)
      std::memcpy(picked + 2 * f, frames + 2 * (f * channels + c), 2);
    normalize_16bit_samples(format, picked, count);
  }
  for (std::size_t f = 0; f < count; ++f)
    out[f] = static_cast<std::int16_t>(load_le16(picked + 2 * f));
}

// Reads the whole input and writes channel c's block stream into temp.
EngineResult encode_channel(AdsEncoder* encoder, std::size_t c, TempFile& temp) {
  EngineResult r = temp.create();
  if (r == 0)
    r = ads_encoder_rewind_input(encoder);
  if (r < 0)
    return r;
  WriteBuffer blocks(temp.file());
  const AdpcmBlockStreamParams params{sizeof(AdpcmBlockStreamParams), &blocks,
                                      WriteBuffer::put_block};
  AdpcmBlockStream* created = nullptr;
  r = adpcm_block_stream_create(&params, &created);
  if (r < 0)
    return r;
  RecordPtr<AdpcmBlockStream, adpcm_block_stream_free> stream(created);

  const std::size_t channels = channel_count(*encoder);
  const PcmSampleFormat format = delivered_format(*encoder);
  const std::size_t frame_size = (format.eight_bit ? 1 : 2) * channels;
  const std::uint64_t total_bytes = delivered_bytes(*encoder, encoder->input_size);
  char caption[40];
  std::snprintf(caption, sizeof caption, "encode ADPCM channel = %d", static_cast<int>(c));
  Phase phase(channels == 2 ? caption : "encode ADPCM...");
  std::array<std::uint8_t, 4 * kBlockSamples> frames; // 28 frames of at most 4 bytes
  std::int16_t samples[kBlockSamples];
  std::uint64_t total = 0;
  for (;;) {
    std::size_t got = 0;
    r = ads_encoder_read_input(encoder, frames.data(), kBlockSamples * frame_size, &got);
    if (r < 0)
      return r;
    if (got == 0)
      return flush_after(blocks, adpcm_block_stream_finish(stream.get()));
    const std::size_t count = got / frame_size;
    pick_channel(format, frames.data(), count, channels, c, samples);
    r = unit_done(adpcm_block_stream_put(stream.get(), samples, count), total, got, total_bytes);
    if (r < 0)
      return r;
  }
}

// Lays the channels' block streams side by side, interleave size bytes each per unit.
EngineResult interleave_channels(AdsEncoder* encoder, std::array<TempFile, 2>& temps) {
  const std::size_t channels = channel_count(*encoder);
  const std::size_t interleave = encoder->interleave_size;
  std::int64_t length = 0;
  EngineResult r = file_length(temps[0].file(), &length);
  for (std::size_t c = 0; c < channels && r == 0; ++c)
    r = file_seek(temps[c].file(), 0, SeekOrigin::start);
  if (r < 0)
    return r;
  Phase phase("interleaving...");
  WriteBuffer body(encoder->writer->file, &encoder->writer->header.body_size);
  return flush_after(body, guard_allocation([&]() -> EngineResult {
                       std::array<ReadAhead, 2> ahead{};
                       std::vector<std::uint8_t> unit(channels * interleave);
                       std::uint64_t total = 0;
                       for (;;) {
                         std::fill(unit.begin(), unit.end(), 0);
                         std::size_t got = 0;
                         for (std::size_t c = 0; c < channels; ++c) {
                           r = read_ahead_take(ahead[c], temps[c].file(),
                                               unit.data() + c * interleave, interleave, SIZE_MAX,
                                               &got);
                           if (r < 0)
                             return r;
                         }
                         if (got == 0)
                           return 0;
                         r = unit_done(body.put(unit.data(), unit.size()), total, got,
                                       static_cast<std::uint64_t>(length));
                         if (r < 0)
                           return r;
                       }
                     }));
}

// One pass over the input per channel, each into its own temporary file,
// which is closed and removed on every way out.
EngineResult run_adpcm(AdsEncoder* encoder) {
  std::array<TempFile, 2> temps;
  for (std::size_t c = 0; c < channel_count(*encoder); ++c) {
    EngineResult r = encode_channel(encoder, c, temps[c]);
    if (r < 0)
      return r;
  }
  return interleave_channels(encoder, temps);
}

std::uint64_t round_up(std::uint64_t bytes, std::uint64_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

// The bytes of one channel's block stream when the input delivers bytes of
// frames of frame_size: the zero block, one block per 28 samples (a last
// partial group filled up) and the closing block; the closing block alone
// when nothing comes.
std::uint64_t block_stream_bytes(std::uint64_t bytes, std::uint64_t frame_size) {
  if (bytes == 0)
    return kBlockBytes;
  const std::uint64_t samples = bytes / frame_size;
  return kBlockBytes * (2 + round_up(samples, kBlockSamples) / kBlockSamples);
}

// The body the job writes for bytes of input: whole units of channels x
// interleave size bytes.
std::uint64_t body_bytes(const AdsEncoder& encoder, std::uint64_t input_bytes) {
  const std::uint64_t channels = channel_count(encoder);
  const std::uint64_t interleave = encoder.interleave_size;
  const std::uint64_t bytes = delivered_bytes(encoder, input_bytes);
  const bool eight_bit = delivered_format(encoder).eight_bit != 0;
  const std::uint64_t sample_bytes = eight_bit ? 1 : 2;
  if (encoder.adpcm)
    return round_up(block_stream_bytes(bytes, sample_bytes * channels), interleave) * channels;
  // 8-bit samples are read half a unit at a time and written widened.
  const std::uint64_t read = eight_bit ? channels * (interleave / 2) : channels * interleave;
  return read == 0 ? 0 : round_up(bytes, read) / read * channels * interleave;
}

// Frees the job and closes its files without touching the header.
void destroy_job(AdsEncoder* encoder) {
  audio_source_close(encoder->input);
  if (encoder->writer != nullptr)
    file_close(encoder->writer->file);
  record_free(encoder->writer);
  record_free(encoder);
}

EngineResult write_header(AdsWriter* writer) {
  std::uint8_t bytes[kAdsHeaderSize];
  ads_header_write(writer->header, bytes);
  EngineResult r = file_seek(writer->file, 0, SeekOrigin::start);
  return r < 0 ? r : file_write_all(writer->file, bytes, sizeof bytes);
}

// Opens the input of a job; the source stays with the job even when its header is refused.
EngineResult open_input(AdsEncoder* encoder, const char* path, AudioInputKind kind) {
  encoder->input_kind = kind;
  return audio_source_open(path, &encoder->input);
}

using HeaderReader = EngineResult (*)(AudioSource* source, PcmFormatRecord* record);

// Bytes per stored sample of a header, or 0 for samples that are not read:
// integers of 1 to 32 bits (in whole bytes), floats of 32 or 64 bits.
int stored_sample_bytes(const PcmFormatRecord& format, bool float_samples) {
  const int bits = format.bits_per_sample;
  if (float_samples)
    return bits == 32 || bits == 64 ? bits / 8 : 0;
  return bits >= 1 && bits <= 32 ? (bits + 7) / 8 : 0;
}

// Refuses what the encoder cannot take from a header, noting why.
EngineResult check_sound_format(const PcmFormatRecord& format, bool float_samples) {
  std::string cause;
  if (format.channels != 1 && format.channels != 2)
    cause = "the file has " + std::to_string(format.channels) +
            " channels: only mono and stereo sound is read";
  else if (stored_sample_bytes(format, float_samples) == 0)
    cause = std::to_string(format.bits_per_sample) + "-bit " +
            (float_samples ? "float" : "integer") +
            " samples are not read: 8 to 32-bit integer and 32 or 64-bit float samples are";
  else
    return 0;
  note_failure_cause(cause, ERR_INVALID_AUDIO_FORMAT);
  return ERR_INVALID_AUDIO_FORMAT;
}

// Opens a WAV or AIFF input and takes the sample description from its header.
EngineResult attach_sound_file(AdsEncoder* encoder, const char* path, AudioInputKind kind,
                               HeaderReader read_header) {
  EngineResult r = open_input(encoder, path, kind);
  PcmFormatRecord format{};
  if (r == 0)
    r = read_header(encoder->input, &format);
  if (r < 0)
    return r;
  const bool float_samples = encoder->input->float_samples != 0;
  r = guard_allocation([&] { return check_sound_format(format, float_samples); });
  if (r < 0)
    return r;
  const int width = stored_sample_bytes(format, float_samples);
  PcmSampleFormat& sample = encoder->sample;
  sample.eight_bit = width == 1;
  sample.big_endian = encoder->input->big_endian_samples;
  sample.stereo = format.channels == 2;
  sample.sample_rate = format.sample_rate;
  // 8-bit WAV data is unsigned; all other WAV data and all AIFF data are signed.
  sample.unsigned_samples = kind == AudioInputKind::Wave && sample.eight_bit;
  sample.wide_bytes = width > 2 || float_samples ? width : 0;
  sample.float_samples = float_samples;
  encoder->input_size = audio_source_data_size(encoder->input);
  return 0;
}

// Reads wide samples for count bytes of 16-bit samples and narrows them.
EngineResult read_wide_input(AdsEncoder* encoder, std::uint8_t* buffer, std::size_t count,
                             std::size_t* got) {
  *got = 0;
  const auto width = static_cast<std::size_t>(encoder->sample.wide_bytes);
  std::vector<std::uint8_t>& wide = encoder->wide_input;
  EngineResult r = guard_allocation([&]() -> EngineResult {
    wide.resize(count / 2 * width);
    return 0;
  });
  std::size_t read = 0;
  if (r == 0)
    r = audio_source_read(encoder->input, wide.data(), wide.size(), &read);
  if (r != 0)
    return r;
  const std::size_t samples = read / width;
  narrow_wide_samples(encoder->sample, wide.data(), buffer, samples);
  *got = samples * 2;
  return 0;
}

} // namespace

EngineResult ads_encoder_create(const char* output_path, int overwrite, int adpcm,
                                AdsEncoder** encoder) {
  *encoder = nullptr;
  AdsEncoder* job = record_new<AdsEncoder>();
  if (job == nullptr)
    return ERR_OUT_OF_MEMORY;
  job->adpcm = adpcm;
  job->sample.stereo = 1;
  job->interleave_size = adpcm ? kAdsAdpcmInterleave : kAdsPcmInterleave;
  job->loop_start = kAdsNoLoop;
  job->loop_end = kAdsNoLoop;
  job->writer = record_new<AdsWriter>();
  EngineResult r = job->writer != nullptr ? 0 : ERR_OUT_OF_MEMORY;
  if (r == 0)
    r = open_output(output_path, overwrite, &job->writer->file);
  if (r == 0) {
    const std::uint8_t zeros[kAdsHeaderSize] = {};
    r = file_write_all(job->writer->file, zeros, sizeof zeros);
  }
  if (r < 0) {
    destroy_job(job);
    return r;
  }
  *encoder = job;
  return 0;
}

EngineResult ads_encoder_check_input(AudioInputKind kind, const char* path) {
  if (kind == AudioInputKind::Raw)
    return 0;
  AudioSource* opened = nullptr;
  EngineResult r = audio_source_open(path, &opened);
  RecordPtr<AudioSource, audio_source_close> source(opened);
  PcmFormatRecord format{};
  if (r == 0)
    r = kind == AudioInputKind::Wave ? wave_read_header(source.get(), &format)
                                     : aiff_read_header(source.get(), &format);
  if (r == 0)
    r = guard_allocation([&] { return check_sound_format(format, source->float_samples != 0); });
  return r;
}

EngineResult ads_encoder_attach_wave(AdsEncoder* encoder, const char* path) {
  return attach_sound_file(encoder, path, AudioInputKind::Wave, wave_read_header);
}

EngineResult ads_encoder_attach_aiff(AdsEncoder* encoder, const char* path) {
  return attach_sound_file(encoder, path, AudioInputKind::Aiff, aiff_read_header);
}

EngineResult ads_encoder_attach_raw(AdsEncoder* encoder, const char* path) {
  EngineResult r = open_input(encoder, path, AudioInputKind::Raw);
  if (r == 0)
    r = raw_read_header(encoder->input);
  if (r == 0)
    encoder->input_size = audio_source_data_size(encoder->input);
  return r;
}

EngineResult ads_encoder_attach(AdsEncoder* encoder, AudioInputKind kind, const char* path) {
  switch (kind) {
  case AudioInputKind::Wave:
    return ads_encoder_attach_wave(encoder, path);
  case AudioInputKind::Aiff:
    return ads_encoder_attach_aiff(encoder, path);
  case AudioInputKind::Raw:
    break;
  }
  return ads_encoder_attach_raw(encoder, path);
}

EngineResult ads_encoder_read_input(AdsEncoder* encoder, void* buffer, std::size_t count,
                                    std::size_t* got) {
  if (encoder->sample.wide_bytes != 0)
    return read_wide_input(encoder, static_cast<std::uint8_t*>(buffer), count, got);
  return audio_source_read(encoder->input, buffer, count, got);
}

EngineResult ads_encoder_rewind_input(AdsEncoder* encoder) {
  return audio_source_rewind(encoder->input);
}

EngineResult ads_encoder_run(AdsEncoder* encoder) {
  if (encoder->writer == nullptr || encoder->input == nullptr || encoder->interleave_size == 0 ||
      encoder->sample.sample_rate == 0 || encoder->input_size == 0)
    return ERR_INVALID_PARAMETER;
  std::uint64_t body = 0;
  if (const EngineResult r = ads_encoder_body_size(encoder, &body); r < 0)
    return r;
  if (body > kAdsMaxBodySize)
    return ERR_INVALID_PARAMETER;
  const EngineResult r = encoder->adpcm ? run_adpcm(encoder) : run_pcm(encoder);
  AdsHeader& header = encoder->writer->header;
  header.format = encoder->adpcm ? ADS_FORMAT_ADPCM : ADS_FORMAT_PCM;
  header.sampling_rate = encoder->sample.sample_rate;
  header.channels = static_cast<std::uint32_t>(channel_count(*encoder));
  header.interleave_size = encoder->interleave_size;
  header.loop_start = encoder->loop_start;
  header.loop_end = encoder->loop_end;
  encoder->completed = r >= 0;
  return r;
}

EngineResult ads_encoder_body_size(AdsEncoder* encoder, std::uint64_t* size) {
  *size = 0;
  if (encoder->input == nullptr || encoder->interleave_size == 0)
    return 0;
  std::uint64_t available = 0;
  const EngineResult r = audio_source_available(encoder->input, &available);
  if (r == 0)
    *size = body_bytes(*encoder, std::min(available, encoder->input_size));
  return r;
}

EngineResult ads_encoder_release(AdsEncoder* encoder) {
  if (encoder == nullptr)
    return 0;
  EngineResult r = encoder->completed ? write_header(encoder->writer) : 0;
  EngineFile* output = encoder->writer->file;
  encoder->writer->file = nullptr;
  const EngineResult closed =
      encoder->completed && r == 0 ? file_commit(output) : file_close(output);
  destroy_job(encoder);
  return r < 0 ? r : closed;
}

EngineResult ads_encoder_run_and_release(AdsEncoder* encoder) {
  const EngineResult run = ads_encoder_run(encoder);
  const EngineResult released = ads_encoder_release(encoder);
  return run < 0 ? run : released;
}

bool ads_encoder_body_too_large(AdsEncoder* encoder, const char* input) {
  std::uint64_t body = 0;
  if (ads_encoder_body_size(encoder, &body) < 0 || body <= kAdsMaxBodySize)
    return false;
  const std::string text = "input too large for an ADS file: its body would hold " +
                           std::to_string(body) + " bytes, at most " +
                           std::to_string(kAdsMaxBodySize);
  report_file_message(input, text.c_str());
  return true;
}
