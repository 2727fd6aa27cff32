// The picture data of the DUV transcoder through the resumable path: slices,
// macroblocks and blocks read element by element, able to stop at any bit
// and go on with the next chunk, and handing whole macroblocks to the fast
// paths of duv_macroblock_copy.h where they can take them. Nothing of a
// slice header is written; a slice's quantiser moves into its first
// macroblock and its first DC values are coded against the running
// predictors.
#pragma once

#include "engine/video/duv_transcoder_record.h"

// The slices of one picture, from its first slice start code up to the next
// start code that is no slice. False when it suspends (input ran out, or an
// error is recorded in the reader); the next call goes on where it stopped.
bool transcode_picture_data(DuvTranscoder* t);

// Writes the frame's flag byte and starts a frame: its first macroblock
// gets no address increment.
void begin_frame(DuvTranscoder* t);
