#pragma once

#include <gst/gst.h>

namespace media {

// The software video decoders that `pipeline` comes to hold use as many threads as the
// program may run on at once. Left to itself, the libav decoder counts every processor of the
// machine, not the ones the program is allowed (a container's or taskset's CPU set): on a
// 16-processor host limited to two, 16 frame threads each held their pictures (900 MB for 4K
// H.264 against 260 MB with two) and fought over the two processors.
void limitDecoderThreads(GstElement* pipeline);

// The thread count limitDecoderThreads sets: the processors this process may run on.
int decoderThreadCount();

} // namespace media
