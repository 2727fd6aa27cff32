/*
 * Delivers the selected input stream as 16-bit PCM in the amounts the caller asks for. Data
 * already stored in the delivered form goes straight into the caller's buffer (read_direct); other
 * data is read a raw chunk at a time, converted into the reader's pcm buffer and handed out from
 * there (read_chunked). Both paths get their bytes from read_source, which keeps the remaining
 * length and hides the packets of a ZMS stream. Positions live in session.input, buffers and flags
 * in session.reader.
 */
#include "player/formats/input_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "player/formats/format_readers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/sound_chunks.h"
#include "player/formats/stream_layout.h"
#include "player/formats/zms_packets.h"

static_assert(std::endian::native == std::endian::little, "PCM is delivered in host order");

namespace {

bool is_zms(const FileParams& input) {
  return input.format == FormatKind::ZmsPcm || input.format == FormatKind::ZmsAdpcm;
}

// Reads the next payload bytes of the ZMS stream, walking on from packet to
// packet: fewer than wanted when the stream has no more packets; -1 on a read
// error.
std::int64_t read_zms_payload(AudioSession& session, std::uint8_t* buffer, std::uint64_t wanted) {
  FileParams& input = session.input;
  FileReader& file = session.reader.file;
  std::uint64_t done = 0;
  // The payload position and rest outlive the call, so a read may stop inside a packet and the
  // next one goes on there. With 100 bytes left in the packet and 300 wanted, the first pass takes
  // 100, the second finds the next packet and the third takes up to 200 from it.
  while (done < wanted) {
    if (input.payload_remaining == 0) {
      const ZmsSeek seek = next_zms_packet(file, input.payload_position, input.sub_stream_id,
                                           input.payload_position, input.payload_remaining);
      if (seek == ZmsSeek::Error)
        return -1;
      if (seek == ZmsSeek::None)
        break;
      continue;
    }
    const std::uint64_t take = std::min(input.payload_remaining, wanted - done);
    const std::int64_t got =
        file.read_at(input.payload_position, buffer + done, static_cast<std::size_t>(take));
    if (got < 0)
      return -1;
    const auto read = static_cast<std::uint64_t>(got);
    input.payload_position += read;
    input.payload_remaining -= read;
    done += read;
    if (read < take)
      break; // the file ends inside the packet
  }
  return static_cast<std::int64_t>(done);
}

// Reads up to n bytes of the stream's data: from the file position, or the
// payload of a ZMS stream. Lowers the remaining length by what was read.
std::int64_t read_source(AudioSession& session, std::uint8_t* buffer, std::uint64_t n) {
  FileParams& input = session.input;
  const std::uint64_t wanted = std::min(n, input.remaining_length);
  std::int64_t got;
  if (is_zms(input)) {
    got = read_zms_payload(session, buffer, wanted);
  } else {
    got =
        session.reader.file.read_at(input.read_position, buffer, static_cast<std::size_t>(wanted));
    if (got > 0)
      input.read_position += static_cast<std::uint64_t>(got);
  }
  if (got < 0)
    return -1;
  input.remaining_length -= static_cast<std::uint64_t>(got);
  // If 5000 bytes remain and only 3000 come, the other 2000 are written off. The callers take a
  // remaining length of 0 as the end; without this read_chunked would go on asking for chunks.
  if (static_cast<std::uint64_t>(got) < wanted)
    input.remaining_length = 0; // the data ends early: nothing more comes
  return got;
}

// To be called right after the failed read, while errno still names the reason. The flag makes
// input_read return 0 without a second message until input_restart clears it.
void fail_read(InputReader& reader) {
  report_system_error("Unable to read input file.");
  reader.failed = true;
}

std::size_t read_direct(AudioSession& session, std::uint8_t* destination, std::size_t n) {
  const std::int64_t got = read_source(session, destination, n);
  if (got < 0) {
    fail_read(session.reader);
    return 0;
  }
  // The call that takes the last byte also marks the end. An empty stream is marked by its first
  // read, as input_restart leaves at_end false.
  if (session.input.remaining_length == 0)
    session.reader.at_end = true;
  return static_cast<std::size_t>(got);
}

// Samples of a WAV or AIFF file stored otherwise than as signed 16-bit
// little endian are read and decoded this many at a time.
constexpr std::size_t kDecodedSamples = 4096;

bool is_decoded(const FileParams& input) { return !(input.coding == SampleCoding{}); }

// Blocks of one half of a stereo chunk before its first terminator.
std::size_t blocks_before_terminator(const std::uint8_t* half, std::size_t blocks) {
  std::size_t j = 0;
  while (j < blocks && half[kAdpcmBlockBytes * j + 1] != ADPCM_FLAG_TERMINATOR)
    ++j;
  return j;
}

// Decodes a chunk; a stereo chunk gives the frames both halves have.
std::size_t decode_chunk(AudioSession& session) {
  InputReader& reader = session.reader;
  const FileParams& input = session.input;
  const std::size_t full = reader.pcm.size() * 2;
  const std::size_t counted =
      adpcm_decode_chunk(reader.raw.data(), reader.raw.size(), input.channels, input.interleave,
                         &reader.decoder, reader.pcm.data());
  if (input.channels != 2)
    return counted;
  // Stereo is cut to the shorter half so that no frame lacks a sample: with the terminator in
  // block 5 on the left and block 3 on the right, counted from 0, 3 blocks per channel are kept, 6
  // blocks of PCM in all.
  const std::size_t blocks = input.interleave / kAdpcmBlockBytes;
  const std::size_t left = blocks_before_terminator(reader.raw.data(), blocks);
  const std::size_t right = blocks_before_terminator(reader.raw.data() + input.interleave, blocks);
  return std::min(full, 2 * kAdpcmBlockPcmBytes * std::min(left, right));
}

// The chunk's left interleave bytes and right interleave bytes as L, R frames.
void deinterleave_chunk(InputReader& reader, std::size_t interleave) {
  const std::uint8_t* left = reader.raw.data();
  const std::uint8_t* right = left + interleave;
  auto* out = reinterpret_cast<std::uint8_t*>(reader.pcm.data());
  // With an interleave of 4, the samples L0 L1 R0 R1 become L0 R0 L1 R1: the pass with k = 2
  // writes at offsets 4 and 6.
  for (std::size_t k = 0; k < interleave; k += 2) {
    std::memcpy(out + 2 * k, left + k, 2);
    std::memcpy(out + 2 * k + 2, right + k, 2);
  }
}

// Reads and converts the next chunk. Past the data the chunk is zeros.
bool next_chunk(AudioSession& session) {
  InputReader& reader = session.reader;
  const std::int64_t got = read_source(session, reader.raw.data(), reader.raw.size());
  if (got < 0)
    return false;
  std::fill(reader.raw.begin() + got, reader.raw.end(), 0);
  reader.delivered = 0;
  reader.pcm_bytes = 0;
  if (session.input.remaining_length == 0)
    reader.source_exhausted = true;
  if (got == 0)
    return true;
  if (is_decoded(session.input)) {
    // Only whole samples count: 10 bytes of 3-byte samples give 3 samples, so 6 bytes of PCM.
    const std::size_t whole = static_cast<std::size_t>(got) / session.input.coding.bytes;
    decode_sound_samples(session.input.coding, reader.raw.data(), reader.pcm.data(), whole);
    reader.pcm_bytes = 2 * whole;
  } else if (format_is_adpcm(session.input.format)) {
    reader.pcm_bytes = decode_chunk(session);
    if (reader.pcm_bytes < reader.pcm.size() * 2)
      reader.source_exhausted = true; // a terminator ends the stream
  } else {
    // A short last chunk is delivered at full length, zeros included: the right samples lie behind
    // all the left ones, so missing bytes at its end are missing from the right channel first.
    deinterleave_chunk(reader, session.input.interleave);
    reader.pcm_bytes = reader.raw.size();
  }
  return true;
}

// Hands out what is left of the held chunk, then loads the next while more is wanted.
// source_exhausted says that no chunk follows the held one, at_end that this one has been handed
// out too.
std::size_t read_chunked(AudioSession& session, std::uint8_t* destination, std::size_t n) {
  InputReader& reader = session.reader;
  std::size_t done = 0;
  for (;;) {
    const std::size_t take = std::min(n - done, reader.pcm_bytes - reader.delivered);
    if (take > 0)
      std::memcpy(destination + done,
                  reinterpret_cast<const std::uint8_t*>(reader.pcm.data()) + reader.delivered,
                  take);
    reader.delivered += take;
    done += take;
    if (done == n || reader.source_exhausted)
      break;
    if (!next_chunk(session)) {
      fail_read(reader);
      return 0;
    }
  }
  if (reader.source_exhausted && reader.delivered == reader.pcm_bytes)
    reader.at_end = true;
  return done;
}

} // namespace

bool input_open(AudioSession& session) {
  FileParams& input = session.input;
  InputReader& reader = session.reader;
  input_close(session);
  if (!stream_layout_valid(input)) {
    show_invalid_format(input.format);
    return false;
  }
  if (!reader.file.open(input.path)) {
    report_system_error("Unable to open input file.");
    return false;
  }
  input.read_position = input.data_offset;
  input.remaining_length = input.data_length;
  input.payload_position = input.first_payload_position;
  input.payload_remaining = input.first_payload_remaining;
  const bool decoded = is_decoded(input);
  reader.chunked = decoded || stream_is_chunked(input);
  if (decoded) {
    reader.raw.assign(kDecodedSamples * input.coding.bytes, 0);
    reader.pcm.assign(kDecodedSamples, 0);
  } else {
    // A direct read needs no buffers. pcm counts 16-bit samples, hence half the bytes.
    reader.raw.assign(reader.chunked ? chunk_file_bytes(input) : 0, 0);
    reader.pcm.assign(reader.chunked ? chunk_pcm_bytes(input) / 2 : 0, 0);
  }
  input_restart(session);
  return true;
}

void input_restart(AudioSession& session) {
  InputReader& reader = session.reader;
  reader.pcm_bytes = 0;
  reader.delivered = 0;
  // Taken from the remaining length, so input_open and input_seek must set that before they call
  // here.
  reader.source_exhausted = session.input.remaining_length == 0;
  reader.at_end = false;
  reader.failed = false;
  reader.decoder = AdpcmDecoderStates{};
}

std::size_t input_read(AudioSession& session, void* destination, std::size_t n) {
  InputReader& reader = session.reader;
  if (reader.failed || !reader.file.is_open())
    return 0;
  auto* out = static_cast<std::uint8_t*>(destination);
  return reader.chunked ? read_chunked(session, out, n) : read_direct(session, out, n);
}

bool input_at_end(const AudioSession& session) { return session.reader.at_end; }

bool input_failed(const AudioSession& session) { return session.reader.failed; }

// Leaves at_end and failed as they are, so both can still be asked after the close.
void input_close(AudioSession& session) {
  InputReader& reader = session.reader;
  reader.file.close();
  reader.raw = {};
  reader.pcm = {};
  reader.pcm_bytes = 0;
  reader.delivered = 0;
}
