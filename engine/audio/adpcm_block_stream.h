// The ADPCM block stream of one channel: cuts the channel's samples into
// groups of 28 for the lomenc block encoder and hands each 16-byte block to
// a sink, from the leading zero block to the closing block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/result.h"

// Receives each finished 16-byte block of a channel.
using BlockSink = EngineResult (*)(void* user, const std::uint8_t* block, std::size_t size);

struct AdpcmBlockStreamParams {
  std::uint32_t size; // sizeof(AdpcmBlockStreamParams)
  void* user;
  BlockSink sink;
};

// A zero block first, one block per 28 samples (the last one flagged last,
// its group filled with zeros), and the closing block at finish.
struct AdpcmBlockStream;

// ERR_INVALID_PARAMETER for a wrong size or a missing sink; ERR_OUT_OF_MEMORY.
EngineResult adpcm_block_stream_create(const AdpcmBlockStreamParams* params,
                                       AdpcmBlockStream** stream);
// Feeds count samples; the first negative result of the sink stops it.
EngineResult adpcm_block_stream_put(AdpcmBlockStream* stream, const std::int16_t* samples,
                                    std::size_t count);
// Encodes the held and staged samples and hands on the closing block.
EngineResult adpcm_block_stream_finish(AdpcmBlockStream* stream);
// Null is allowed.
void adpcm_block_stream_free(AdpcmBlockStream* stream);
