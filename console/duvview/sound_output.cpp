/*
 * Extracts one sound stream through the player library and writes it as WAV. sound_open selects
 * and opens the stream in an AudioSession, sound_summary describes it, and sound_write_wav reads
 * it to the end and closes it. The header goes out first with unknown sizes and is written again
 * at the end if the output can seek.
 */
#include "console/duvview/sound_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/byte_order.h"
#include "player/formats/detect.h"
#include "player/formats/input_reader.h"
#include "player/formats/player_hooks.h"

// The player library's hooks: its messages go to stderr, no progress shows.
void show_error_box(const char* text) { std::fprintf(stderr, "duvview: %s\n", text); }
void report_system_error(const char* text) {
  // errno is saved first because the output calls below may change it.
  const int error = errno;
  if (error != 0)
    std::fprintf(stderr, "duvview: %s (%s)\n", text, std::strerror(error));
  else
    show_error_box(text);
}
void progress_begin(const char*) {}
void progress_set(int) {}
void progress_end() {}

namespace {

constexpr std::size_t kWavHeaderSize = 44;
constexpr std::size_t kReadBytes = 65536;

// The canonical 44-byte header of 16-bit PCM; data_size 0xFFFFFFFF while
// it is not known.
void wav_header(std::uint8_t* h, std::uint32_t rate, std::uint16_t channels,
                std::uint32_t data_size) {
  // Bytes of one sample for all channels: 2 channels give 4, so at 48000 Hz the byte rate below is
  // 192000.
  const std::uint16_t block = static_cast<std::uint16_t>(channels * 2);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts what follows its own field, 36 header bytes and the samples: 1000 bytes
  // of samples give 1036. The unknown marker is stored unchanged, as adding 36 would wrap it to
  // 35.
  store_le32(h + 4, data_size == 0xFFFFFFFFu ? data_size : data_size + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  store_le32(h + 16, 16);
  store_le16(h + 20, 1);
  store_le16(h + 22, channels);
  store_le32(h + 24, rate);
  store_le32(h + 28, rate * block);
  store_le16(h + 32, block);
  store_le16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  store_le32(h + 40, data_size);
}

} // namespace

bool sound_open(const char* input, std::uint32_t stream, AudioSession& session) {
  session.settings.zms_full_scan = 1; // streams that start late count too
  if (!detect_input_file(session, input, input))
    return false;
  const std::size_t count = session.streams.entries.size();
  // A ZMS file without sound streams passes this test and gets the message below, with a count of
  // 0.
  if (session.input.format != FormatKind::ZmsPcm && session.input.format != FormatKind::ZmsAdpcm &&
      count == 0) {
    show_error_box("--sound needs a movie (ZMS file)");
    return false;
  }
  if (stream >= count) {
    std::string text = "sound stream " + std::to_string(stream) +
                       " does not exist: the movie holds " + std::to_string(count) +
                       " sound streams";
    show_error_box(text.c_str());
    return false;
  }
  return select_stream(session, stream) && input_open(session);
}

std::string sound_summary(const AudioSession& session) {
  const FileParams& in = session.input;
  return std::string(format_is_adpcm(in.format) ? "ADPCM" : "PCM") + ", " +
         std::to_string(in.sample_rate) + " Hz, " + std::to_string(in.channels) +
         (in.channels == 1 ? " channel" : " channels");
}

EngineResult sound_write_wav(AudioSession& session, EngineFile* output) {
  const FileParams& in = session.input;
  std::uint8_t header[kWavHeaderSize];
  wav_header(header, in.sample_rate, in.channels, 0xFFFFFFFFu);
  EngineResult r = file_write_all(output, header, sizeof header);
  std::vector<std::uint8_t> pcm(kReadBytes);
  std::uint64_t written = 0;
  while (r >= 0 && !input_at_end(session)) {
    const std::size_t n = input_read(session, pcm.data(), pcm.size());
    // Tested before the write, so the bytes of a failed read do not reach the output.
    if (input_failed(session)) {
      input_close(session);
      return ERR_INVALID_DATA_FILE;
    }
    r = file_write_all(output, pcm.data(), n);
    written += n;
  }
  input_close(session);
  if (r < 0)
    return r;
  // The RIFF size has 32 bits, so 4294967259 bytes of samples are the most that fit with the 36
  // added. written has 64 bits and can pass this limit without wrapping.
  if (written > 0xFFFFFFFFu - 36)
    return ERR_FILE_WRITE;
  // A file that can seek gets the sizes; a pipe keeps the unknown ones.
  if (!file_length_known(output))
    return 0;
  wav_header(header, in.sample_rate, in.channels, static_cast<std::uint32_t>(written));
  r = file_seek(output, 0, SeekOrigin::start);
  return r < 0 ? r : file_write_all(output, header, sizeof header);
}
