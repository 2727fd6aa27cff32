/*
 * Turns interleaved 16-bit PCM, handed over in pieces of any size, into an output file.
 * output_open creates the file, writes a header with its sizes still open and prepares the staging
 * area; output_write gathers PCM there until a whole chunk can be converted and written;
 * output_close lets the header's finish fill in the sizes. The body is counted in
 * session.output.data_length on the way. The writer's failed flag, set by a failure or a discard,
 * stops later writes and makes the close drop the file.
 */
#include "player/formats/output_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "player/formats/output_headers.h"
#include "player/formats/player_hooks.h"
#include "player/formats/stream_layout.h"

namespace {

const OutputHeader* header_of(FormatKind format) {
  switch (format) {
  case FormatKind::WavPcm:
    return &kWavHeader;
  case FormatKind::WukPcm:
  case FormatKind::WukAdpcm:
    return &kWukHeader;
  case FormatKind::LomAdpcm:
    return &kLomHeader;
  default:
    return nullptr; // RAW: the body alone
  }
}

// Whether the output goes through the staging area: ADPCM always, PCM in
// interleave units of more than one sample (never WAV).
bool output_is_staged(const FileParams& out) {
  return out.format != FormatKind::WavPcm && stream_is_chunked(out);
}

// The message appears for the first failure only, and not at all after output_discard, which sets
// the flag itself.
void fail_write(OutputWriter& writer) {
  if (!writer.failed)
    report_system_error("Unable to write output file.");
  writer.failed = true;
}

bool put_bytes(AudioSession& session, const std::uint8_t* bytes, std::size_t count) {
  if (!session.writer.file.write(bytes, count)) {
    fail_write(session.writer);
    return false;
  }
  session.output.data_length += count;
  return true;
}

// Appends staged bytes; stops when the staging area is full.
void stage(OutputWriter& writer, const std::uint8_t* bytes, std::size_t count, std::size_t& at) {
  // Callers must empty a full area before they call again, or at would stand still and their loops
  // would never end.
  const std::size_t take = std::min(writer.staging.size() - writer.staged, count - at);
  std::memcpy(writer.staging.data() + writer.staged, bytes + at, take);
  writer.staged += take;
  at += take;
}

// staged keeps its value, so write_adpcm can still tell the encoder how many bytes are real.
void zero_fill_staging(OutputWriter& writer) {
  std::fill(writer.staging.begin() + static_cast<std::ptrdiff_t>(writer.staged),
            writer.staging.end(), 0);
}

// Writes the staging area as one PCM unit: left samples, then right samples.
bool put_pcm_chunk(AudioSession& session) {
  OutputWriter& writer = session.writer;
  const std::size_t interleave = session.output.interleave;
  // With an interleave of 4, the staged samples L0 R0 L1 R1 become L0 L1 R0 R1: k = 2 takes L1
  // from offset 4 and R1 from offset 6.
  for (std::size_t k = 0; k < interleave; k += 2) {
    std::memcpy(&writer.chunk[k], &writer.staging[2 * k], 2);
    std::memcpy(&writer.chunk[interleave + k], &writer.staging[2 * k + 2], 2);
  }
  writer.staged = 0;
  return put_bytes(session, writer.chunk.data(), writer.chunk.size());
}

// Encodes staged_bytes real bytes of the staging area as one chunk and
// writes it: 1 when the chunk holds the terminator, 0 when not, -1 when the
// write failed.
int put_adpcm_chunk(AudioSession& session, std::size_t staged_bytes) {
  OutputWriter& writer = session.writer;
  const FileParams& out = session.output;
  const int extended = session.settings.extended_flags != 0;
  // The encoder states and first_block_pending are kept in the writer because each chunk continues
  // the stream of the one before.
  const int terminated =
      out.channels == 2
          ? adpcm_pack_stereo(writer.staging.data(), staged_bytes, out.interleave, &writer.encoder,
                              writer.chunk.data(), extended, &writer.first_block_pending)
          : adpcm_pack_mono(writer.staging.data(), staged_bytes, &writer.encoder.mono,
                            writer.chunk.data(), extended, &writer.first_block_pending);
  writer.staged = 0;
  return put_bytes(session, writer.chunk.data(), writer.chunk.size()) ? terminated : -1;
}

} // namespace

std::uint64_t output_file_bytes(const AudioSession& session, std::uint64_t pcm_bytes) {
  const FileParams& out = session.output;
  const OutputHeader* header = header_of(out.format);
  std::uint64_t bytes = header != nullptr ? header->build(session).size() : 0;
  if (format_is_adpcm(out.format)) {
    const std::uint64_t blocks = (pcm_bytes + kAdpcmBlockPcmBytes - 1) / kAdpcmBlockPcmBytes;
    bytes += (blocks + out.channels) * kAdpcmBlockBytes; // each channel's end mark
  } else {
    bytes += pcm_bytes;
  }
  // A whole chunk is added even when the body already fills its last one, so the result can exceed
  // the real size: 4096 bytes of PCM in chunks of 4096 count as 8192.
  return bytes + (output_is_staged(out) ? chunk_file_bytes(out) : 0); // the last chunk filled
}

bool output_size_fits(const AudioSession& session, std::uint64_t pcm_bytes) {
  if (header_of(session.output.format) == nullptr)
    return true;
  const std::uint64_t bytes = output_file_bytes(session, pcm_bytes);
  if (bytes <= kMaxHeaderedFileBytes)
    return true;
  const std::string text = "The output file would hold " + std::to_string(bytes) + " bytes; a " +
                           format_family(session.output.format) + " file holds at most " +
                           std::to_string(kMaxHeaderedFileBytes) +
                           " bytes (4 GiB), as its header counts them in 32 bits.";
  show_error_box(text.c_str());
  return false;
}

void output_discard(AudioSession& session) {
  session.writer.file.discard();
  session.writer.failed = true;
}

bool output_open(AudioSession& session) {
  OutputWriter& writer = session.writer;
  FileParams& out = session.output;
  writer.file.discard();
  writer.failed = false;
  if (!writer.file.create(out.path)) {
    report_system_error("Unable to open output file.");
    writer.failed = true;
    return false;
  }
  out.data_length = 0;
  writer.encoder = AdpcmEncoderStates{};
  writer.first_block_pending = 1;
  writer.header_size = 0;
  if (const OutputHeader* header = header_of(out.format)) {
    const std::vector<std::uint8_t> bytes = header->build(session);
    writer.header_size = static_cast<std::uint32_t>(bytes.size());
    // Bypasses put_bytes so that data_length counts the body alone. If this fails the file stays
    // open with failed set, and output_close discards it.
    if (!writer.file.write(bytes.data(), bytes.size())) {
      fail_write(writer);
      return false;
    }
  }
  const bool staged = output_is_staged(out);
  writer.staging.assign(staged ? chunk_pcm_bytes(out) : 0, 0);
  writer.chunk.assign(staged ? chunk_file_bytes(out) : 0, 0);
  writer.staged = 0;
  return true;
}

bool output_write(AudioSession& session, const std::uint8_t* bytes, std::size_t count, bool last) {
  if (session.writer.failed || !session.writer.file.is_open())
    return false;
  if (format_is_adpcm(session.output.format))
    return write_adpcm(session, bytes, count, last);
  if (session.output.format == FormatKind::WavPcm)
    return write_plain(session, bytes, count);
  return write_pcm_chunks(session, bytes, count, last);
}

bool write_plain(AudioSession& session, const std::uint8_t* bytes, std::size_t count) {
  return put_bytes(session, bytes, count);
}

bool write_pcm_chunks(AudioSession& session, const std::uint8_t* bytes, std::size_t count,
                      bool last) {
  OutputWriter& writer = session.writer;
  if (writer.staging.empty())
    return write_plain(session, bytes, count);
  std::size_t at = 0;
  // With a staging area of 1024 bytes, 2500 bytes write two units and leave 452 staged for the
  // next call, or to be zero-filled now if this is the last.
  while (at < count) {
    stage(writer, bytes, count, at);
    if (writer.staged == writer.staging.size() && !put_pcm_chunk(session))
      return false;
  }
  if (last && writer.staged > 0) {
    zero_fill_staging(writer);
    return put_pcm_chunk(session);
  }
  return true;
}

bool write_adpcm(AudioSession& session, const std::uint8_t* bytes, std::size_t count, bool last) {
  OutputWriter& writer = session.writer;
  std::size_t at = 0;
  while (at < count) {
    stage(writer, bytes, count, at);
    if (writer.staged == writer.staging.size() && put_adpcm_chunk(session, writer.staged) < 0)
      return false;
  }
  if (!last)
    return true;
  int terminated = 0;
  if (writer.staged > 0) {
    zero_fill_staging(writer);
    terminated = put_adpcm_chunk(session, writer.staged);
  }
  // The chunk just written was full to its end, or nothing was staged, so the terminator still has
  // to come: a chunk of silence with no real bytes carries it. After a failed write (-1) this is
  // skipped.
  if (terminated == 0) {
    std::fill(writer.staging.begin(), writer.staging.end(), 0);
    terminated = put_adpcm_chunk(session, 0);
  }
  return terminated > 0;
}

bool output_close(AudioSession& session) {
  OutputWriter& writer = session.writer;
  // A repeated close, or one after output_discard, only reports the outcome kept in failed.
  if (!writer.file.is_open())
    return !writer.failed;
  bool ok = !writer.failed;
  const OutputHeader* header = header_of(session.output.format);
  // finish writes into the file, so it has to run before the close, and only when the body is
  // complete.
  if (ok && header && !header->finish(session)) {
    fail_write(writer);
    ok = false;
  }
  if (!ok)
    writer.file.discard();
  else if (!writer.file.close()) {
    fail_write(writer);
    ok = false;
  }
  writer.staging = {};
  writer.chunk = {};
  writer.staged = 0;
  return ok;
}
