// Sound output of duvview: one sound stream of a movie (ADPCM decoded, or
// PCM as stored) written as a 16-bit PCM WAV file at the stream's own rate
// and channels. The movie is read by the player's stream reader, so the
// samples are those Wavory plays and converts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine_file.h"

// Sound streams are counted from 0 in the order their first packet appears.
// Returns 0, a file error of the output (reported by the caller on it), or
// ERR_INVALID_DATA_FILE when the input could not be read (its message has
// been written to stderr). *summary describes the stream written.
EngineResult write_sound_wav(const char* input, std::uint32_t stream, EngineFile* output,
                             std::string* summary);
