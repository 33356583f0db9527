#pragma once

#include "platform/media/gst_p.h"

#include <gst/video/video.h>

#include <QSize>

#include <optional>

namespace media {

// How a stream's pictures are to be turned or mirrored to be shown upright: what phones and
// cameras write as the display matrix, and GStreamer reports as the `image-orientation` tag.
using Orientation = GstVideoOrientationMethod;

// The orientation a tag list asks for; nothing when it says none.
std::optional<Orientation> orientationFromTags(const GstTagList* tags);
// Streaming thread: the orientation a tag event asks for; nothing for other events or tags.
std::optional<Orientation> orientationFromEvent(GstEvent* event);

// Whether the picture's width and height trade places (a quarter turn, or a diagonal mirror).
bool swapsAxes(Orientation orientation);
// The size of a picture of `size` once oriented, or before it was (the same swap both ways).
QSize orientedSize(QSize size, Orientation orientation);

// A sample of `buffer` that remembers the orientation its picture is shown in; converting it
// (convertFrame) applies it.
gst::SamplePtr orientedSample(GstBuffer* buffer, GstCaps* caps, const GstSegment* segment,
                              Orientation orientation);
Orientation orientationOf(const GstSample* sample);

// Writes the picture of `source` (of `sourceSize`, rows `sourceStride` bytes apart, `pixelBytes`
// bytes a pixel) oriented into `target` (rows `targetStride` apart, of orientedSize).
void orientPixels(const unsigned char* source, QSize sourceSize, gsize sourceStride, unsigned char* target,
                  gsize targetStride, int pixelBytes, Orientation orientation);

} // namespace media
