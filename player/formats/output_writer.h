// Writing the session's output file from 16-bit PCM, frame-interleaved:
// the header of the output format, the body as plain PCM, as PCM interleave
// units or as ADPCM blocks, and the header sizes completed at the end.
// Every failure shows its message; a writer that failed writes no more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/formats/audio_session.h"

// The most bytes a file with a header may hold: its 32-bit size fields
// count them.
inline constexpr std::uint64_t kMaxHeaderedFileBytes = 0xFFFFFFFF;
// The bytes the output file would hold for pcm_bytes of 16-bit PCM: its
// header and its body rounded up to whole chunks, with an ADPCM end mark.
std::uint64_t output_file_bytes(const AudioSession& session, std::uint64_t pcm_bytes);
// True when the output's header can count the file pcm_bytes would make
// (a RAW output has no such limit); else shows a message naming the limit.
bool output_size_fits(const AudioSession& session, std::uint64_t pcm_bytes);

// Starts the output file (it replaces one of that name when closed whole)
// and writes its header.
bool output_open(AudioSession& session);

// Hands count bytes of PCM to the writer of the output format; last marks
// the final call, which flushes what is staged (zero-filled to a whole
// chunk) and ends an ADPCM stream with its terminator, also without bytes.
bool output_write(AudioSession& session, const std::uint8_t* bytes, std::size_t count, bool last);

// Completes the header sizes, closes the file and puts it in place of its
// name. False when that or an earlier write failed: the output is then
// removed and the name left as it stood.
bool output_close(AudioSession& session);

// Drops the output being written: it takes no name (after a failure or a
// cancel).
void output_discard(AudioSession& session);

// The writers output_write chooses from.
bool write_plain(AudioSession& session, const std::uint8_t* bytes, std::size_t count);
bool write_pcm_chunks(AudioSession& session, const std::uint8_t* bytes, std::size_t count,
                      bool last);
bool write_adpcm(AudioSession& session, const std::uint8_t* bytes, std::size_t count, bool last);
