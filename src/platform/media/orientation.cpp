/*
 * Reads the orientation a stream's tags ask for, carries it along with a sample, and applies it by
 * copying pixels. A tag list or tag event yields an orientation, orientedSample() stores it as an
 * integer in the sample's info structure, and orientationOf() reads it back. orientPixels() then
 * writes the turned picture, for which orientedSize() gives the target's dimensions.
 */
#include "platform/media/orientation_p.h"

#include <cstring>

namespace media {

namespace {

constexpr const char* FrameInfoName = "kinovue-frame";
constexpr const char* OrientationField = "orientation";

// Auto and custom name no fixed turn or mirror that orientPixels() could carry out, so they count
// as nothing to apply, like identity.
bool isApplied(Orientation o)
{
    return o != GST_VIDEO_ORIENTATION_IDENTITY && o != GST_VIDEO_ORIENTATION_AUTO &&
           o != GST_VIDEO_ORIENTATION_CUSTOM;
}

} // namespace

std::optional<Orientation> orientationFromTags(const GstTagList* tags)
{
    Orientation method = GST_VIDEO_ORIENTATION_IDENTITY;
    if (!tags || !gst_video_orientation_from_tag(const_cast<GstTagList*>(tags), &method) ||
        !isApplied(method))
        return std::nullopt;
    return method;
}

std::optional<Orientation> orientationFromEvent(GstEvent* event)
{
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_TAG)
        return std::nullopt;
    GstTagList* tags = nullptr;
    // The event keeps ownership of the list, so it is read here without being freed or kept.
    gst_event_parse_tag(event, &tags);
    return orientationFromTags(tags);
}

bool swapsAxes(Orientation o)
{
    switch (o) {
    case GST_VIDEO_ORIENTATION_90R:
    case GST_VIDEO_ORIENTATION_90L:
    case GST_VIDEO_ORIENTATION_UL_LR:
    case GST_VIDEO_ORIENTATION_UR_LL:
        return true;
    default:
        return false;
    }
}

QSize orientedSize(QSize size, Orientation o)
{
    return swapsAxes(o) ? size.transposed() : size;
}

gst::SamplePtr orientedSample(GstBuffer* buffer, GstCaps* caps, const GstSegment* segment, Orientation o)
{
    // Without an orientation to apply the sample gets no info, which orientationOf() reads as
    // identity. gst_sample_new() takes over the structure, so it is not freed here.
    GstStructure* info = isApplied(o)
                             ? gst_structure_new(FrameInfoName, OrientationField, G_TYPE_INT, int(o), nullptr)
                             : nullptr;
    return gst::SamplePtr(gst_sample_new(buffer, caps, segment, info), gst::Ref::Adopt);
}

Orientation orientationOf(const GstSample* sample)
{
    const GstStructure* info = sample ? gst_sample_get_info(const_cast<GstSample*>(sample)) : nullptr;
    int value = 0;
    if (!info || !gst_structure_has_name(info, FrameInfoName) ||
        !gst_structure_get_int(info, OrientationField, &value))
        return GST_VIDEO_ORIENTATION_IDENTITY;
    const auto o = Orientation(value);
    return isApplied(o) ? o : GST_VIDEO_ORIENTATION_IDENTITY;
}

// Source and target must not overlap: target pixels are written while the source is still being
// read.
void orientPixels(const unsigned char* source, QSize sourceSize, gsize sourceStride, unsigned char* target,
                  gsize targetStride, int pixelBytes, Orientation o)
{
    const int w = sourceSize.width();
    const int h = sourceSize.height();
    const QSize out = orientedSize(sourceSize, o);
    // For each target pixel, the source pixel it shows.
    const auto sourceOf = [&](int x, int y) -> std::pair<int, int> {
        switch (o) {
        // For a 4 x 2 source turned right the target is 2 x 4: its pixel (0, 0) shows source (0,
        // 1), the bottom left corner, and (1, 3) shows (3, 0), the top right.
        case GST_VIDEO_ORIENTATION_90R:
            return {y, h - 1 - x};
        case GST_VIDEO_ORIENTATION_90L:
            return {w - 1 - y, x};
        case GST_VIDEO_ORIENTATION_180:
            return {w - 1 - x, h - 1 - y};
        case GST_VIDEO_ORIENTATION_HORIZ:
            return {w - 1 - x, y};
        case GST_VIDEO_ORIENTATION_VERT:
            return {x, h - 1 - y};
        case GST_VIDEO_ORIENTATION_UL_LR:
            return {y, x};
        case GST_VIDEO_ORIENTATION_UR_LL:
            return {w - 1 - y, h - 1 - x};
        default:
            return {x, y};
        }
    };
    for (int y = 0; y < out.height(); ++y) {
        unsigned char* row = target + gsize(y) * targetStride;
        for (int x = 0; x < out.width(); ++x) {
            const auto [sx, sy] = sourceOf(x, y);
            std::memcpy(row + gsize(x) * pixelBytes,
                        source + gsize(sy) * sourceStride + gsize(sx) * pixelBytes, gsize(pixelBytes));
        }
    }
}

} // namespace media
