/*
 * Carries the session's input to its output file block by block, with up to two stages between
 * reading and writing. The sampling rates and channel counts pick a ConversionKind, which fixes
 * the order of the stages and the size of their blocks; the buffers are sized from these once. The
 * loop then reads, runs the stages and writes until the input ends, a call fails or the cancel
 * flag is seen. Refusals come before the input or output is opened, and a failed run discards the
 * output before closing it.
 */
#include "player/formats/conversion.h"

#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <vector>

#include "player/codec/adpcm.h"
#include "player/formats/format_readers.h"
#include "player/formats/input_reader.h"
#include "player/formats/output_writer.h"
#include "player/formats/player_hooks.h"
#include "player/formats/progress_steps.h"
#include "player/formats/stream_layout.h"

namespace {

constexpr std::uint64_t kSampleBytes = 2;

// Can be set from a signal handler, hence volatile sig_atomic_t. Nothing here clears it, so a
// conversion started after a request stops before its first read.
volatile std::sig_atomic_t cancel_requested = 0;
bool running = false;

// Marks convert_file running while it lives.
struct RunningMark {
  // Clearing in the destructor covers the early returns of convert_file. The flag does not count,
  // so marks must not nest: the inner one would clear it for both.
  RunningMark() { running = true; }
  ~RunningMark() { running = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;
};

// frame must not be zero. With 4-byte frames, 10 bytes become 8.
std::uint64_t whole_frames(std::uint64_t bytes, std::uint64_t frame) {
  return bytes - bytes % frame;
}

// The middle block has the output's channels when map_channels runs first and the input's when
// resampling does, so its frame size depends on the kind.
std::uint64_t middle_frame_bytes(ConversionKind kind, const FileParams& input,
                                 const FileParams& output) {
  const bool mapped_first =
      kind == ConversionKind::Channels || kind == ConversionKind::FewerChannels;
  return kSampleBytes * (mapped_first ? output.channels : input.channels);
}

// Whether both paths name one file (by device and inode, however spelt).
bool same_file(const std::string& a, const std::string& b) {
  // stat follows symbolic links, so a link to the input counts as the input. When either path
  // cannot be examined, as when the output does not exist yet, the answer is false.
  struct stat sa {};
  struct stat sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The output layout the writer will use (a WAV file has no interleave).
bool output_layout_valid(const FileParams& output) {
  // Works on a copy, so the session's record keeps its interleave.
  FileParams layout = output;
  if (layout.format == FormatKind::WavPcm)
    layout.interleave = 0;
  return stream_layout_valid(layout);
}

// Buffers for one full block per stage, counted in samples; a stage the kind does not use stays
// empty, and a shrunk block fills just the front.
struct Stages {
  std::vector<std::int16_t> input;
  std::vector<std::int16_t> middle;
  std::vector<std::int16_t> output;
};

// Runs the stages of the kind over the input block; returns the last
// stage's block and sets its size.
const std::int16_t* run_stages(ConversionKind kind, const FileParams& in, const FileParams& out,
                               const ConversionBlocks& blocks, Stages& s, std::uint64_t& bytes) {
  // Both two-stage kinds resample at the smaller channel count: FewerChannels mixes down first,
  // MoreChannels doubles last. The returned pointer leads into s and its samples last until the
  // next round overwrites them.
  switch (kind) {
  case ConversionKind::Copy:
    bytes = blocks.input;
    return s.input.data();
  case ConversionKind::Channels:
    bytes = map_channels(s.input.data(), blocks.input, in.channels, s.middle.data());
    return s.middle.data();
  case ConversionKind::Rate:
    resample_linear(s.input.data(), blocks.input, s.middle.data(), blocks.middle, in.channels,
                    in.sample_rate, out.sample_rate);
    bytes = blocks.middle;
    return s.middle.data();
  case ConversionKind::FewerChannels:
    map_channels(s.input.data(), blocks.input, in.channels, s.middle.data());
    resample_linear(s.middle.data(), blocks.middle, s.output.data(), blocks.output, out.channels,
                    in.sample_rate, out.sample_rate);
    break;
  case ConversionKind::MoreChannels:
    resample_linear(s.input.data(), blocks.input, s.middle.data(), blocks.middle, in.channels,
                    in.sample_rate, out.sample_rate);
    map_channels(s.middle.data(), blocks.middle, in.channels, s.output.data());
    break;
  }
  bytes = blocks.output;
  return s.output.data();
}

// Reads, converts and writes until the input ends. False when a read or a
// write failed.
bool convert_blocks(AudioSession& session, ConversionKind kind, ConversionBlocks blocks,
                    Stages& stages) {
  const FileParams& in = session.input;
  const FileParams& out = session.output;
  const std::uint64_t input_frame = kSampleBytes * in.channels;
  ProgressSteps progress;
  while (!input_at_end(session)) {
    if (cancel_requested != 0)
      return false;
    std::uint64_t n = input_read(session, stages.input.data(), blocks.input);
    if (input_failed(session))
      return false;
    n = whole_frames(n, input_frame);
    // The later stages must shrink with the input, or they would convert samples left from the
    // previous block. blocks is this function's own copy, and it only gets smaller, so the buffers
    // stay large enough.
    if (n < blocks.input)
      shrink_conversion_blocks(kind, in, out, n, blocks);
    std::uint64_t bytes = 0;
    const std::int16_t* block = run_stages(kind, in, out, blocks, stages, bytes);
    // Asked again after the read, because the writer must be told which block is the last. When n
    // is 0, an empty block still goes out with last set.
    const bool last = input_at_end(session) || n == 0; // a read that brings nothing ends it
    if (!output_write(session, reinterpret_cast<const std::uint8_t*>(block), bytes, last))
      return false;
    progress.update(in.data_length - in.remaining_length, in.data_length);
    if (last)
      break;
  }
  return true;
}

} // namespace

ConversionKind conversion_kind(const FileParams& input, const FileParams& output) {
  if (input.sample_rate == output.sample_rate)
    return input.channels == output.channels ? ConversionKind::Copy : ConversionKind::Channels;
  if (input.channels == output.channels)
    return ConversionKind::Rate;
  return output.channels < input.channels ? ConversionKind::FewerChannels
                                          : ConversionKind::MoreChannels;
}

ConversionBlocks conversion_blocks(ConversionKind kind, const FileParams& input,
                                   const FileParams& output) {
  ConversionBlocks blocks;
  // One second holds exactly sample_rate frames, so a full block resamples to a whole number of
  // frames. From 44100 Hz mono to 48000 Hz stereo the sizes are 88200, 96000 and 192000 bytes.
  blocks.input = kSampleBytes * input.channels * input.sample_rate;
  if (kind == ConversionKind::Channels || kind == ConversionKind::FewerChannels)
    blocks.middle = kSampleBytes * output.channels * input.sample_rate;
  else if (kind != ConversionKind::Copy)
    blocks.middle = kSampleBytes * input.channels * output.sample_rate;
  if (kind == ConversionKind::FewerChannels || kind == ConversionKind::MoreChannels)
    blocks.output = kSampleBytes * output.channels * output.sample_rate;
  return blocks;
}

void shrink_conversion_blocks(ConversionKind kind, const FileParams& input,
                              const FileParams& output, std::uint64_t n, ConversionBlocks& blocks) {
  const std::uint64_t old_input = blocks.input;
  blocks.input = n;
  if (kind == ConversionKind::Copy || old_input == 0)
    return;
  // The old size is kept because the output's share is measured against it. From 44100 Hz stereo
  // to 22050 Hz mono, n = 12 gives a middle of 88200 * 12 / 176400 = 6 bytes, then 44100 * 6 /
  // 88200 = 3, cut to one frame of 2.
  const std::uint64_t old_middle = blocks.middle;
  blocks.middle = whole_frames(old_middle * n / old_input, middle_frame_bytes(kind, input, output));
  if ((kind == ConversionKind::FewerChannels || kind == ConversionKind::MoreChannels) &&
      old_middle != 0)
    blocks.output =
        whole_frames(blocks.output * blocks.middle / old_middle, kSampleBytes * output.channels);
}

std::size_t map_channels(const std::int16_t* source, std::size_t source_bytes, int source_channels,
                         std::int16_t* destination) {
  const std::size_t frames = source_bytes / (kSampleBytes * source_channels);
  if (source_channels == 1) {
    for (std::size_t i = 0; i < frames; ++i)
      destination[2 * i] = destination[2 * i + 1] = source[i];
    return frames * 2 * kSampleBytes;
  }
  // Halving before adding keeps the sum within 16 bits, at the cost of a low bit: 3 and 5 give 1 +
  // 2 = 3.
  for (std::size_t i = 0; i < frames; ++i)
    destination[i] = static_cast<std::int16_t>(source[2 * i] / 2 + source[2 * i + 1] / 2);
  return frames * kSampleBytes;
}

void resample_linear(const std::int16_t* source, std::size_t source_bytes,
                     std::int16_t* destination, std::size_t destination_bytes, int channels,
                     std::uint32_t input_rate, std::uint32_t output_rate) {
  const auto width = static_cast<std::size_t>(channels);
  const std::size_t source_frames = source_bytes / kSampleBytes / width;
  const std::size_t frames = destination_bytes / kSampleBytes / width;
  // Without a source frame there is nothing to interpolate, and last would be -1; the output is
  // silence.
  if (source_frames == 0) {
    std::fill(destination, destination + frames * width, std::int16_t{0});
    return;
  }
  const auto last = static_cast<std::int64_t>(source_frames - 1);
  for (std::size_t j = 0; j < frames; ++j) {
    // Counting from j + 1 puts the last output frame of a full block on the last source frame.
    // From 22050 to 44100 Hz, j = 0, 1, 2 give t = -0.5, 0, 0.5, and j = 44099 gives 22049.
    const double t = static_cast<double>((j + 1) * std::uint64_t{input_rate}) / output_rate - 1.0;
    auto lo = static_cast<std::int64_t>(std::floor(t));
    auto hi = static_cast<std::int64_t>(std::ceil(t));
    // At either edge lo and hi end up on the same frame. f may then lie outside 0 to 1, but the
    // two weights still add up to 1, so the edge sample is repeated: at t = -0.5 they are 1.5 and
    // -0.5.
    if (lo < 0) {
      lo = 0;
      hi = std::max<std::int64_t>(hi, 0);
    } else if (hi > last) {
      hi = last;
      lo = std::min(lo, hi);
    }
    const double f = t - static_cast<double>(lo);
    for (std::size_t c = 0; c < width; ++c) {
      const double value = source[static_cast<std::size_t>(lo) * width + c] * (1.0 - f) +
                           source[static_cast<std::size_t>(hi) * width + c] * f;
      destination[j * width + c] = static_cast<std::int16_t>(static_cast<int>(value));
    }
  }
}

std::uint64_t converted_pcm_bytes(const FileParams& input, const FileParams& output) {
  if (input.channels == 0 || input.sample_rate == 0)
    return 0;
  // Dividing first drops an incomplete ADPCM block at the end.
  const std::uint64_t samples = format_is_adpcm(input.format)
                                    ? input.data_length / kAdpcmBlockBytes * kAdpcmBlockSamples
                                    : input.data_length / kSampleBytes;
  const std::uint64_t frames = samples / input.channels;
  // Rounded up, so a fraction of a frame counts as one: 100 frames from 44100 to 48000 Hz are
  // 108.8, counted as 109. The stages round down, so they do not exceed this.
  const std::uint64_t converted =
      (frames * output.sample_rate + input.sample_rate - 1) / input.sample_rate;
  return converted * kSampleBytes * output.channels;
}

void conversion_request_cancel() { cancel_requested = 1; }

bool conversion_cancel_requested() { return cancel_requested != 0; }

bool conversion_running() { return running; }

bool convert_file(AudioSession& session) {
  const RunningMark mark;
  const FileParams& in = session.input;
  const FileParams& out = session.output;
  if (same_file(in.path, out.path)) {
    show_error_box("The output file cannot be the same as the input file.");
    return false;
  }
  if (!output_layout_valid(out)) {
    show_invalid_format(out.format);
    return false;
  }
  if (!output_size_fits(session, converted_pcm_bytes(in, out)))
    return false;
  const ConversionKind kind = conversion_kind(in, out);
  const ConversionBlocks blocks = conversion_blocks(kind, in, out);
  Stages stages;
  if (!input_open(session))
    return false;
  stages.input.resize(blocks.input / kSampleBytes);
  stages.middle.resize(blocks.middle / kSampleBytes);
  stages.output.resize(blocks.output / kSampleBytes);
  if (!output_open(session)) {
    input_close(session);
    return false;
  }
  const bool converted = convert_blocks(session, kind, blocks, stages);
  input_close(session);
  // The discard has to come before output_close, which runs in either case; a cancelled conversion
  // takes this path too.
  if (!converted)
    output_discard(session);
  const bool closed = output_close(session);
  return converted && closed;
}
