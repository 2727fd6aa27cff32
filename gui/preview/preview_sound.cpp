/*
 * Lists a movie's sound streams as text and readies one of them for playback. open fills session_
 * and streams_, choose points session_ at one stream, and buffer_seconds reads the format found
 * there. The index given to choose is the place in streams_.
 */
#include "gui/preview/preview_sound.h"

#include <QFile>

#include "engine/info/file_kind.h"
#include "gui/preview/player_hooks.h"
#include "player/formats/detect.h"
#include "player/playback/playback_buffer.h"

namespace {

QString stream_text(const FileParams& stream) {
  return QStringLiteral("%1, %2 Hz, %3 %4")
      .arg(format_is_adpcm(stream.format) ? "ADPCM" : "PCM")
      .arg(stream.sample_rate)
      .arg(stream.channels)
      .arg(stream.channels == 1 ? "channel" : "channels");
}

bool is_zms_sound(FormatKind format) {
  return format == FormatKind::ZmsPcm || format == FormatKind::ZmsAdpcm;
}

} // namespace

void PreviewSound::open(const QString& path) {
  streams_.clear();
  const std::string name = QFile::encodeName(path).toStdString();
  FileKind kind = FILE_KIND_UNKNOWN;
  // Anything but a ZMS file leaves the list empty, which the window shows as no sound to choose.
  if (detect_file_kind(name.c_str(), &kind) != 0 || kind != FILE_KIND_ZMS)
    return;
  session_.settings.zms_full_scan = 1; // streams that start late count too
  // A movie without sound is no error here: it plays without.
  const QuietPlayerErrors quiet;
  if (!detect_input_file(session_, name, name))
    return;
  for (const FileParams& stream : session_.streams.entries)
    streams_ << stream_text(stream);
  // Here the session's stream list is empty and the input itself is the one stream; choose(0) then
  // returns the session without selecting.
  if (streams_.isEmpty() && is_zms_sound(session_.input.format))
    streams_ << stream_text(session_.input); // the movie's only stream
}

AudioSession* PreviewSound::choose(int index) {
  if (index < 0 || index >= streams_.size())
    return nullptr;
  if (!session_.streams.entries.empty() &&
      !select_stream(session_, static_cast<std::size_t>(index)))
    return nullptr;
  return &session_;
}

double PreviewSound::buffer_seconds() const {
  const FileParams& in = session_.input;
  const WaveFormat format{in.channels, static_cast<int>(in.sample_rate), in.bits};
  const int block = wave_block_align(format);
  // Keeps the division below from a zero divisor, as before any sound was found.
  if (block <= 0 || in.sample_rate == 0)
    return 0;
  // Bytes to sample frames to seconds: 19200 bytes in blocks of 4 at 48000 Hz are 4800 frames, or
  // 0.1 s.
  return static_cast<double>(playback_buffer_size(format)) / block / in.sample_rate;
}
