// Writing the session's output file from 16-bit PCM, frame-interleaved:
// the header of the output format, the body as plain PCM, as PCM interleave
// units or as ADPCM blocks, and the header sizes completed at the end.
// Every failure shows its message; a writer that failed writes no more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/formats/audio_session.h"

// Creates the output file (replacing one of that name) and writes its header.
bool output_open(AudioSession& session);

// Hands count bytes of PCM to the writer of the output format; last marks
// the final call, which flushes what is staged (zero-filled to a whole
// chunk) and ends an ADPCM stream with its terminator, also without bytes.
bool output_write(AudioSession& session, const std::uint8_t* bytes, std::size_t count, bool last);

// Completes the header sizes and closes the file. False when that or an
// earlier write failed.
bool output_close(AudioSession& session);

// The writers output_write chooses from.
bool write_plain(AudioSession& session, const std::uint8_t* bytes, std::size_t count);
bool write_pcm_chunks(AudioSession& session, const std::uint8_t* bytes, std::size_t count,
                      bool last);
bool write_adpcm(AudioSession& session, const std::uint8_t* bytes, std::size_t count, bool last);
