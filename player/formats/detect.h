// Recognising an input file: its format, its parameters and, for ZMS files
// and archives, the list of its audio streams. Failures show their message
// and leave the session's input and stream list as they were.
#pragma once

#include <cstddef>
#include <string>

#include "player/formats/audio_session.h"

// Detects the format of the file at path (title: its name without folder).
// On success the session's input record and stream list are replaced, entry
// 0 selected when the file lists streams.
bool detect_input_file(AudioSession& session, const std::string& path, const std::string& title);

// Makes entry index of the stream list the input.
bool select_stream(AudioSession& session, std::size_t index);

// For a RAW input whose header skip the user changed: the sound starts
// there and runs to the end of the file (empty when the skip lies beyond).
bool apply_header_skip(AudioSession& session);
