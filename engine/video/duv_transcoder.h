// The streaming MPEG-to-DUV transcoder: takes an intra-only MPEG-1 or
// MPEG-2 video elementary stream in chunks of any size and passes the DUV
// body to a sink in pieces of 1,024 bytes (and a last shorter piece). Codes
// are copied bit for bit; only what depends on slices changes: the first DC
// value of each component in a slice is coded again against the running
// predictor, a slice's quantiser moves into its first macroblock, and the
// first macroblock of a frame loses its address increment.
#pragma once

#include <cstdint>

#include "engine/result.h"
#include "engine/video/duv_format.h"

struct DuvTranscoder;

// Receives output bytes in order; a negative result stops the transcoding.
using DuvSink = EngineResult (*)(void* user, const std::uint8_t* bytes, std::uint32_t count);

// A transcoder that writes to sink: 0, or ERR_OUT_OF_MEMORY with *out null.
EngineResult duv_transcoder_create(DuvSink sink, void* user, DuvTranscoder** out);
// Parses and transcodes as far as the chunk allows. After a sequence end
// code it looks for the next sequence header, whose pictures join the same
// body; the output is the same however the input is cut into chunks. The
// first error is returned, and then the transcoder must be fed no more.
// ERR_INVALID_PARAMETER when the transcoder is null or count is 0.
EngineResult duv_transcoder_feed(DuvTranscoder* t, const std::uint8_t* bytes, std::uint32_t count);
// Ends the conversion: ERR_INVALID_DATA_FILE when input was left unconsumed
// (bytes after the last sequence end code that start no sequence header
// are ignored), else flushes the output and fills the 16-byte DUV header:
// every picture of every sequence counted, the size of the last sequence
// header.
EngineResult duv_transcoder_finish(DuvTranscoder* t, DuvHeaderBytes* header);
// Frees the transcoder and its buffers; ERR_INVALID_PARAMETER when null.
EngineResult duv_transcoder_destroy(DuvTranscoder* t);
