// The sound card through Qt Multimedia's audio sink (PulseAudio, or
// PipeWire's PulseAudio service), written to in push mode.
#pragma once

#include <memory>

#include "player/playback/wave_out.h"

std::unique_ptr<WaveOut> sink_wave_out_create();

// Whether a sink device has asked Qt for the sound card in this process.
bool sink_wave_out_used();
