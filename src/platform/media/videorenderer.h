#pragma once

#include "platform/media/filter.h"
#include "platform/media/player.h"

#include <QByteArray>
#include <QSize>

namespace media {

enum class VideoRendererKind
{
    Vmr9,          // VMR-9: stretches the picture to its window
    Vmr7,          // VMR-7: the only kind with an aspect-ratio control
    VideoRenderer, // the plain video renderer: stretches
};

class VideoWindow;

// A video renderer filter: one input pin; keeps the newest frame in a mailbox and
// shows it in its VideoWindow.
class VideoRenderer : public Filter
{
public:
    static std::shared_ptr<VideoRenderer> create(VideoRendererKind kind);

    virtual VideoRendererKind kind() const = 0;
    // The renderer's window; lives as long as the renderer.
    virtual VideoWindow* window() const = 0;
    // Native size of the connected stream (square pixels applied); 0 x 0 while unconnected.
    virtual QSize nativeVideoSize() const = 0;
    // IBasicVideo::GetCurrentImage: with buffer == nullptr, *size receives the byte count of
    // the packed DIB (40-byte BITMAPINFOHEADER + 32-bit bottom-up rows) of the newest frame
    // at native size; with a buffer of at least *size bytes, the DIB is written into it.
    // VFW_E_NOT_CONNECTED while unconnected, E_UNEXPECTED when no frame has arrived yet.
    // While the graph is stopped or paused, a frame still being cued is waited for (bounded).
    // The image is converted on demand from the newest decoded frame, so it has the native
    // size even while the window receives frames scaled to the size it paints them at.
    virtual HResult getCurrentImage(long* size, unsigned char* buffer) = 0;
    // The renderer keeps its most recent frames (as painted) so that a seek back to one of
    // them while the graph is stopped or paused shows it at once.
    virtual FrameCacheStats frameCacheStats() const = 0;
    // Letterboxes the picture in its window (or stretches it). Only the VMR-7 kind has this
    // control: false, and nothing changes, for the others.
    virtual bool setLetterBox(bool on) = 0;
};

} // namespace media
