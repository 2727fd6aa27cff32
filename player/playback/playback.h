// Playing the session's input through the wave output: five buffers, each
// refilled from input_read (ADPCM decoded on the fly) before it is queued
// again, draining at the end of the stream or on Stop; the fifth return
// closes the device and the input and tells the window.
#pragma once

#include <QEvent>

#include <cstdint>

class QObject;
struct AudioSession;

// WM_PLAYBACK_FINISHED: sent to the window given to playback_start once the
// fifth buffer has come back after the end of the stream or a stop; the
// main window also sends it to itself when playback cannot start.
class PlaybackFinishedEvent : public QEvent {
public:
  PlaybackFinishedEvent() : QEvent(registered_type()) {}
  static QEvent::Type registered_type();
};

// Sent to the playback's window each time a buffer came back played: the
// position (playback_position) has moved on.
class PlaybackProgressEvent : public QEvent {
public:
  PlaybackProgressEvent() : QEvent(registered_type()) {}
  static QEvent::Type registered_type();
};

// Opens the device for the session's input, opens the input and starts the
// five buffers cycling. False when a device is already open, or when the
// device or the input cannot be opened (its message has been shown and
// nothing stays open). The session outlives the playback. When the window
// is destroyed, or the application's event loop ends, while the sound plays,
// it stops at once and nobody is told; the device goes with the window.
bool playback_start(AudioSession& session, QObject* window);

// While a device is open: stop queuing and reset the device, so the sound
// stops at once and every queued buffer comes back (and the window is told
// once all five have). Does nothing otherwise.
void playback_stop();

// Whether a device is open (from a start until the fifth buffer came back).
bool playback_is_open();

// Holds the sound at the sample it reached, and plays on from there. False
// when no playback runs or the device refuses (its message has been shown).
bool playback_pause();
bool playback_resume();
bool playback_is_paused();

// Sample frames of the stream played so far: where the playback started or
// last landed, and the buffers the device has given back since.
std::uint64_t playback_position();

// Moves the playback to the chunk holding the frame (input_seek): the device
// is reset, the input moved, and the five buffers are refilled from there
// and queued again as they come back. Only while new data is queued (not while the end of
// the stream drains); false otherwise.
bool playback_seek(std::uint64_t frame);
