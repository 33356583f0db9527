#pragma once

#include "platform/media/bitmap.h"
#include "platform/media/gst_p.h"
#include "platform/media/hresult.h"

#include <gst/video/video-format.h>

#include <QSize>

#include <optional>

namespace media {

// Converts `frame` (any raw video format) into top-down rows of `format` at `size`, laid out as
// GStreamer lays out that format, into `pixels` (at least `bytes` long). Scales when the frame
// has another size. An interlaced frame is deinterlaced: the earlier field is kept and the later
// field's lines are interpolated from it, so the picture is the one at the frame's start. A frame
// of an orientedSample is turned as it says (`size` is then the oriented size).
bool convertFrame(const gst::SamplePtr& frame, GstVideoFormat format, QSize size, unsigned char* pixels,
                  gsize bytes);

// Interlaced 32-bit frames leaving `pad` are deinterlaced in place as convertFrame does: the
// playing picture is the one captures take. Progressive frames pass untouched.
void mendFieldsOnPad(GstPad* pad);

// Writes `frame` (any raw video format) as a packed 24-bit (BGR) or 32-bit (BGRx) DIB of `size`
// into `out`, which holds dibByteCount(size, bitCount) bytes, as convertFrame makes it.
bool writeDib(const gst::SamplePtr& frame, QSize size, int bitCount, unsigned char* out);

// The first half of a call that hands out a DIB of `bytes` bytes (GetCurrentImage,
// GetBitmapBits): without a buffer the size is told (S_OK), a buffer of fewer than `bytes` is
// E_OUTOFMEMORY; nothing when the DIB is to be written.
std::optional<HResult> answerDibSize(qint64 bytes, long* bufferSize, const unsigned char* buffer);

} // namespace media
