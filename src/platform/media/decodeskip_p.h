#pragma once

#include <gst/gst.h>

namespace media {

// An accurate seek decodes from the keyframe before the target and throws away every frame
// before it. Pictures no other picture refers to (most B-frames) need not be decoded at all
// then: once `pipeline` has an H.264 decoder, the compressed frames that show before the
// current segment's start and are not references are dropped on their way into it. The
// frames the decoder gives are the same; a seek decodes about a third less.
void skipUnreferencedFramesBeforeSegments(GstElement* pipeline);

} // namespace media
