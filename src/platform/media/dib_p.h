#pragma once

#include "platform/media/gst_p.h"

#include <gst/video/video-format.h>

#include <QSize>

namespace media {

constexpr int DibHeaderSize = 40; // BITMAPINFOHEADER

// Byte count of a packed 32-bit DIB (header + bottom-up rows) of the given size.
inline qint64 dibByteCount(QSize size)
{
    return DibHeaderSize + qint64(size.width()) * size.height() * 4;
}

// Converts `frame` (any raw video format) into top-down rows of `format` at `size`, laid out as
// GStreamer lays out that format, into `pixels` (at least `bytes` long). Scales when the frame
// has another size. An interlaced frame is deinterlaced: the earlier field is kept and the later
// field's lines are interpolated from it, so the picture is the one at the frame's start.
bool convertFrame(const gst::SamplePtr& frame, GstVideoFormat format, QSize size, unsigned char* pixels,
                  gsize bytes);

// Writes `frame` (any raw video format) as a packed 32-bit DIB of `size` into `out`, which
// holds dibByteCount(size) bytes, as convertFrame makes it.
bool writeDib(const gst::SamplePtr& frame, QSize size, unsigned char* out);

// Reverses the order of `height` rows of `stride` bytes in place (top-down to bottom-up).
void flipRows(unsigned char* pixels, int stride, int height);

} // namespace media
