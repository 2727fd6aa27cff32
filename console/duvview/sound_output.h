// Sound output of duvview: one sound stream of a movie (ADPCM decoded, or
// PCM as stored) written as a 16-bit PCM WAV file at the stream's own rate
// and channels. The movie is read by the player's stream reader, so the
// samples are those Wavory plays and converts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine_file.h"
#include "player/formats/audio_session.h"

// Opens sound stream number stream of the movie at input (counted from 0 in
// the order their first packets appear) for reading. False when the movie
// or the stream cannot be read (its message has been written to stderr).
bool sound_open(const char* input, std::uint32_t stream, AudioSession& session);
// "ADPCM, 48000 Hz, 2 channels": what the open stream holds.
std::string sound_summary(const AudioSession& session);
// Writes the open stream as WAV and closes it. Returns 0, a file error of
// the output (reported by the caller on it), or ERR_INVALID_DATA_FILE when
// the input failed (its message has been written to stderr).
EngineResult sound_write_wav(AudioSession& session, EngineFile* output);
