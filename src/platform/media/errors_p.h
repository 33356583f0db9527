#pragma once

#include "platform/media/hresult.h"

#include <gst/gst.h>

namespace media {

// Any thread (the bus sync handler). Maps a GStreamer error to the result code the same situation has on
// Windows. `fromAudioSink` tells resource errors of the audio output (no sound server, device gone) from file
// errors.
HResult hresultFromError(const GError* error, bool fromAudioSink);

} // namespace media
