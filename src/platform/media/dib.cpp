#include "platform/media/dib_p.h"

#include <gst/video/video.h>

#include <cstring>
#include <vector>

namespace media {

namespace {

void put32(unsigned char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void writeHeader(QSize size, unsigned char* out)
{
    std::memset(out, 0, DibHeaderSize);
    put32(out, DibHeaderSize);                                  // biSize
    put32(out + 4, quint32(size.width()));                      // biWidth
    put32(out + 8, quint32(size.height()));                     // biHeight > 0: bottom-up rows
    out[12] = 1;                                                // biPlanes
    out[14] = 32;                                               // biBitCount
    put32(out + 20, quint32(size.width() * size.height() * 4)); // biSizeImage; BI_RGB, rest 0
}

struct ConverterDeleter
{
    void operator()(GstVideoConverter* c) const { gst_video_converter_free(c); }
};

} // namespace

bool writeDib(const gst::SamplePtr& frame, QSize size, unsigned char* out)
{
    GstVideoInfo in;
    GstCaps* caps = frame ? gst_sample_get_caps(frame.get()) : nullptr;
    GstBuffer* buffer = frame ? gst_sample_get_buffer(frame.get()) : nullptr;
    if (!caps || !buffer || size.isEmpty() || !gst_video_info_from_caps(&in, caps))
        return false;

    // The converter writes top-down BGRx rows straight into the DIB; the rows are then
    // flipped in place.
    GstVideoInfo outInfo;
    gst_video_info_set_format(&outInfo, GST_VIDEO_FORMAT_BGRx, guint(size.width()), guint(size.height()));
    GST_VIDEO_INFO_FPS_N(&outInfo) = GST_VIDEO_INFO_FPS_N(&in);
    GST_VIDEO_INFO_FPS_D(&outInfo) = GST_VIDEO_INFO_FPS_D(&in);
    const gsize bytes = gsize(size.width()) * size.height() * 4;
    unsigned char* pixels = out + DibHeaderSize;
    gst::BufferPtr target(
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), pixels, bytes, 0, bytes, nullptr, nullptr),
        gst::Ref::Adopt);

    GstVideoFrame src, dst;
    if (!gst_video_frame_map(&src, &in, buffer, GST_MAP_READ))
        return false;
    if (!gst_video_frame_map(&dst, &outInfo, target.get(), GST_MAP_WRITE)) {
        gst_video_frame_unmap(&src);
        return false;
    }
    std::unique_ptr<GstVideoConverter, ConverterDeleter> converter(
        gst_video_converter_new(&in, &outInfo, nullptr));
    if (converter)
        gst_video_converter_frame(converter.get(), &src, &dst);
    gst_video_frame_unmap(&dst);
    gst_video_frame_unmap(&src);
    if (!converter)
        return false;

    const int stride = size.width() * 4;
    std::vector<unsigned char> row(stride);
    for (int top = 0, bottom = size.height() - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = pixels + qint64(top) * stride;
        unsigned char* b = pixels + qint64(bottom) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    writeHeader(size, out);
    return true;
}

} // namespace media
