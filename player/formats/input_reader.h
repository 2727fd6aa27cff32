// Reading the session's input stream as signed 16-bit little-endian PCM,
// frame-interleaved for stereo: PCM as stored or de-interleaved from its
// interleave units, ADPCM decoded on the fly. One input_open .. input_close
// reads the selected stream once from its start.
#pragma once

#include <cstddef>

#include "player/formats/audio_session.h"

// Opens the input for reading from the start of its sound data. Shows its
// message and returns false when the file cannot be opened or its layout
// cannot be read.
bool input_open(AudioSession& session);

// Delivers up to n bytes of PCM; fewer only at the end of the stream. 0 when
// a read failed (its message has been shown; see input_failed).
std::size_t input_read(AudioSession& session, void* destination, std::size_t n);

// Whether everything has been delivered.
bool input_at_end(const AudioSession& session);
// Whether a read failed: the stream did not end, it broke off.
bool input_failed(const AudioSession& session);

void input_close(AudioSession& session);

// Reading starts afresh at the reader's position: no chunk held, fresh
// decoder states (input_open and input_seek end with it).
void input_restart(AudioSession& session);

// Moves the open input to the start of the chunk that holds the sample frame
// (an ADPCM block, or a chunk of interleave units; any frame of PCM read as
// it is; past the end: the last whole chunk) and returns the frame it
// landed on. A ZMS stream walks its packets to get there. The decoder starts
// afresh there. False (its message shown) when a read fails.
bool input_seek(AudioSession& session, std::uint64_t frame, std::uint64_t& landed);
