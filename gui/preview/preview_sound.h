// The sound streams of a movie for the Preview window, read as Wavory reads
// them (ADPCM decoded, PCM as stored), counted from 0 in the order their
// first packets appear.
#pragma once

#include <QStringList>

#include <cstdint>

#include "player/formats/audio_session.h"

class PreviewSound {
public:
  // Finds the sound streams of the file; none for a file that is not a
  // movie or holds no sound (no message then).
  void open(const QString& path);
  // "ADPCM, 48000 Hz, 2 channels" for each stream, in order.
  const QStringList& streams() const { return streams_; }
  // The session set to stream number index, for playback_start; null when
  // it cannot be chosen.
  AudioSession* choose(int index);
  // Sample frames per second of the chosen stream.
  std::uint32_t rate() const { return session_.input.sample_rate; }
  // The time of one playback buffer of the chosen stream.
  double buffer_seconds() const;

private:
  AudioSession session_;
  QStringList streams_;
};
