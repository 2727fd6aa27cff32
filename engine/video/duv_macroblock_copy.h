// Macroblocks transcoded straight out of the current chunk: a whole
// macroblock at a time when it lies there complete, and runs of macroblocks
// that the output keeps bit for bit (not the first of a frame or slice, DC
// values in range) copied in one go. Each gives exactly the bits and the
// state the resumable path would give, or does nothing and returns false.
#pragma once

#include "engine/video/duv_transcoder_record.h"

// One whole macroblock with nothing unusual ahead (no stuffing, escape or
// concealment motion vectors): written as the resumable path writes it, the
// coefficient codes copied in runs. False when it cannot; nothing changed.
bool transcode_macroblock_in_place(DuvTranscoder* t);

// The plain macroblocks from the reader's place on, as far as they go; true
// when at least one was copied, with the slice state set to what follows
// them.
bool copy_plain_macroblocks(DuvTranscoder* t);
