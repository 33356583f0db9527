#pragma once

#include "platform/media/gst_p.h"

#include <QSize>

namespace media {

constexpr int DibHeaderSize = 40; // BITMAPINFOHEADER

// Byte count of a packed 32-bit DIB (header + bottom-up rows) of the given size.
inline qint64 dibByteCount(QSize size)
{
    return DibHeaderSize + qint64(size.width()) * size.height() * 4;
}

// Writes `frame` (any raw video format) as a packed 32-bit DIB of `size` into `out`, which
// holds dibByteCount(size) bytes. Scales when the frame has another size.
bool writeDib(const gst::SamplePtr& frame, QSize size, unsigned char* out);

} // namespace media
