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
