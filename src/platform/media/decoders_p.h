#pragma once

#include <gst/gst.h>

namespace media {

// Sets up the video decoders that `pipeline` comes to hold:
// - The libav ones use as many threads as the program may run on at once. Left to itself, the
//   libav decoder counts every processor of the machine, not the ones the program is allowed
//   (a container's or taskset's CPU set): on a 16-processor host limited to two, 16 frame
//   threads each held their pictures (900 MB for 4K H.264 against 260 MB with two) and fought
//   over the two processors. More than four are not used.
// - In a pipeline that plays in time (DecoderPace::KeepPace: the player's), when a compressed
//   frame reaches the decoder far behind its time (the machine cannot decode every frame in
//   time), it and the ones up to the next keyframe are dropped before decoding, and the decoder
//   goes on from there: the picture catches up at once instead of running ever later. Not where
//   frames are read as fast as they come (grabs, the backfill): there the clock says nothing of
//   a frame's time, and a slow moment dropped the frames a grab or the cache wanted.
// - The decoders keep every frame they decoded: their own reaction to lateness (skipping decoded
//   frames up to twice the lateness) left a decoder that could not catch up dropping every
//   frame it made, and the picture stood still for seconds.
enum class DecoderPace
{
    KeepPace,  // the pipeline plays in time: far behind, skip to the next keyframe
    EveryFrame // frames are read as fast as they come (grabs, the backfill): none skipped
};
void setUpDecoders(GstElement* pipeline, DecoderPace pace);

// The thread count given to the libav decoders: the processors this process may run on, at
// most four.
int decoderThreadCount();

} // namespace media
