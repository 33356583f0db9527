#pragma once

#include "platform/media/mediaerror.h"

#include <QImage>
#include <QString>

#include <functional>

namespace media {

class MediaProbe;

// How a still frame is taken.
enum class StillMode
{
    Decoded,  // the decoded frame converted at its native size (square pixels), 32-bit;
              // deinterlaced
    Composed, // the video window's composed picture at the native size, letterboxed, 32-bit
    Window,   // the video window stretched to the native size and grabbed, 24-bit
    Detector  // the probe's frame at the stream's stored size, 24-bit; only progressive video
              // with square pixels
};

// The steps of a still grab, told as each begins. The call that fails does so in the last step
// it told. Not every step is taken in every mode.
enum class StillStep
{
    Preparing,  // a private graph is made (renderer modes, a probe not kept)
    Starting,   // the renderer goes into the graph (renderer modes)
    Opening,    // the file is opened (or the kept probe's opening is looked at)
    Cueing,     // the graph goes to the time (renderer modes)
    Choosing,   // a stream the mode takes is looked for (Detector)
    Sizing,     // the picture's size is asked
    Allocating, // room for the picture's bytes is made
    Copying,    // the picture is copied out (`bytes` of packed bitmap)
    Converting, // the copy becomes an image
};

using StillProgress = std::function<void(StillStep step, qint64 bytes)>;

// The frame of `path` that contains `seconds`, taken in `mode`: by a renderer in a graph of its
// own, made and released within the call, or (Detector) by a probe opened for it. The image has
// the pixels of a packed bitmap of the mode's depth. UI thread; returns when the grab has ended.
Result<QImage> grabStill(const QString& path, StillMode mode, double seconds, const StillProgress& progress);
// The same from a probe kept open on the file: every renderer mode then gives the decoded frame
// (as Decoded) without a graph, and Detector its own frame.
Result<QImage> grabStill(MediaProbe& probe, StillMode mode, double seconds, const StillProgress& progress);

} // namespace media
