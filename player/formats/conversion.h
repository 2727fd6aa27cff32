// Converting the session's input stream into its output file: one second of
// input at a time, its channels and sampling rate changed where the output
// asks for it, handed to the output format's writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/formats/audio_session.h"

// How a block of input becomes a block of output.
enum class ConversionKind {
  Copy = 0,          // same rate, same channels
  Channels = 1,      // same rate, other channels: map_channels
  Rate = 2,          // other rate, same channels: resample_linear
  FewerChannels = 3, // map_channels, then resample_linear
  MoreChannels = 4,  // resample_linear, then map_channels
};

ConversionKind conversion_kind(const FileParams& input, const FileParams& output);

// Byte sizes of one block at each stage: one second of input, what the
// first stage makes of it, what the second makes of that.
struct ConversionBlocks {
  std::uint64_t input = 0;
  std::uint64_t middle = 0; // kinds 1 to 4
  std::uint64_t output = 0; // kinds 3 and 4
};

ConversionBlocks conversion_blocks(ConversionKind kind, const FileParams& input,
                                   const FileParams& output);

// Shrinks the blocks for a last piece of n bytes (whole input frames): each
// later stage keeps the same share of its block, down to whole frames.
void shrink_conversion_blocks(ConversionKind kind, const FileParams& input,
                              const FileParams& output, std::uint64_t n, ConversionBlocks& blocks);

// Mono to stereo (each sample twice) or stereo to mono (left / 2 + right / 2,
// each halved toward zero), by source_channels. Returns the bytes written.
std::size_t map_channels(const std::int16_t* source, std::size_t source_bytes, int source_channels,
                         std::int16_t* destination);

// Linear interpolation of destination_bytes of output from source_bytes of
// input, positions restarting with every call: output frame j takes source
// position (j + 1) x input_rate / output_rate - 1, clamped to the source.
void resample_linear(const std::int16_t* source, std::size_t source_bytes,
                     std::int16_t* destination, std::size_t destination_bytes, int channels,
                     std::uint32_t input_rate, std::uint32_t output_rate);

// The bytes of 16-bit PCM the conversion hands the output's writer: the
// input's frames at the output's sampling rate and channels.
std::uint64_t converted_pcm_bytes(const FileParams& input, const FileParams& output);

// Runs one conversion of the session's input into its output file, showing
// progress through progress_set. An output whose header could not count its
// size is refused before anything is made. False when it was refused,
// failed (the message has been shown) or cancelled; the output then takes
// no name and whatever stood at the output's name stays.
bool convert_file(AudioSession& session);

// Cancels the conversion running, and any later one, at its next block;
// safe inside a signal handler. The request stays: the program is ending.
void conversion_request_cancel();
bool conversion_cancel_requested();
// True while convert_file runs.
bool conversion_running();
