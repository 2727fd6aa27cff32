#include "engine/audio/adpcm_block_stream.h"

#include <algorithm>

#include "engine/audio/lomenc/lomenc.h"
#include "engine/record.h"

namespace {

constexpr std::size_t kBlockBytes = 16;
constexpr std::size_t kBlockSamples = 28;
constexpr int kLomencStartMode = 1;

} // namespace

// Samples arrive in pieces of any length. Those that do not yet fill a group
// of 28 wait in the staging area. A full group is not encoded at once but
// held back as the pending block: the encoder marks the channel's last block
// with the last-block flag, and whether a group is the last one is known
// only when more samples come (it is not) or the stream finishes (it is,
// unless staged samples follow it).
struct AdpcmBlockStream {
  void* user;
  BlockSink sink;
  int starting;             // nothing handed on yet: the zero block comes first
  int pending;              // block holds a full group waiting to be encoded
  std::int16_t block[28];   // the group being built or held back
  std::int16_t staging[28]; // samples of an incomplete group
  std::size_t staged;       // samples in staging
};

namespace {

EngineResult encode_block(AdpcmBlockStream* stream, const std::int16_t* block, int last) {
  std::uint8_t out[kBlockBytes];
  lomenc_encode_block(block, out, last);
  return stream->sink(stream->user, out, sizeof out);
}

EngineResult encode_pending(AdpcmBlockStream* stream, int last) {
  stream->pending = 0;
  return encode_block(stream, stream->block, last);
}

} // namespace

EngineResult adpcm_block_stream_create(const AdpcmBlockStreamParams* params,
                                       AdpcmBlockStream** stream) {
  *stream = nullptr;
  if (params == nullptr || params->size != sizeof(AdpcmBlockStreamParams) ||
      params->sink == nullptr)
    return ERR_INVALID_PARAMETER;
  AdpcmBlockStream* created = record_new<AdpcmBlockStream>();
  if (created == nullptr)
    return ERR_OUT_OF_MEMORY;
  created->user = params->user;
  created->sink = params->sink;
  created->starting = 1;
  *stream = created;
  return 0;
}

EngineResult adpcm_block_stream_put(AdpcmBlockStream* stream, const std::int16_t* samples,
                                    std::size_t count) {
  EngineResult r = 0;
  if (stream->starting) {
    lomenc_start(kLomencStartMode);
    const std::uint8_t zeros[kBlockBytes] = {};
    stream->starting = 0;
    r = stream->sink(stream->user, zeros, sizeof zeros);
  }
  if (r == 0 && stream->pending)
    r = encode_pending(stream, 0);
  std::size_t position = stream->staged;
  std::copy_n(stream->staging, position, stream->block);
  while (r == 0 && count > 0) {
    if (stream->pending)
      r = encode_pending(stream, 0);
    const std::size_t room = kBlockSamples - position;
    if (r == 0 && count >= room) {
      std::copy_n(samples, room, stream->block + position);
      samples += room;
      count -= room;
      stream->staged = 0;
      position = 0;
      stream->pending = 1;
    } else if (r == 0) {
      std::copy_n(samples, count, stream->staging + stream->staged);
      stream->staged += count;
      count = 0;
    }
  }
  return r;
}

EngineResult adpcm_block_stream_finish(AdpcmBlockStream* stream) {
  EngineResult r = 0;
  if (stream->pending)
    r = encode_pending(stream, stream->staged == 0 ? 1 : 0);
  if (r == 0 && stream->staged > 0) {
    std::fill(std::copy_n(stream->staging, stream->staged, stream->block),
              stream->block + kBlockSamples, 0);
    stream->staged = 0;
    r = encode_block(stream, stream->block, 1);
  }
  if (r < 0)
    return r;
  std::uint8_t closing[kBlockBytes];
  lomenc_finish(closing);
  return stream->sink(stream->user, closing, sizeof closing);
}

void adpcm_block_stream_free(AdpcmBlockStream* stream) { record_free(stream); }
