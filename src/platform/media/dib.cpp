#include "platform/media/dib_p.h"

#include "platform/media/orientation_p.h"

#include <gst/video/video.h>

#include <cstring>
#include <memory>
#include <vector>

namespace media {

namespace {

struct ConverterDeleter
{
    void operator()(GstVideoConverter* c) const { gst_video_converter_free(c); }
};
using ConverterPtr = std::unique_ptr<GstVideoConverter, ConverterDeleter>;

// A video frame mapped for the lifetime of the object.
class MappedFrame
{
public:
    MappedFrame(const GstVideoInfo& info, GstBuffer* buffer, GstMapFlags flags)
        : m_mapped(gst_video_frame_map(&m_frame, &info, buffer, flags))
    {}
    ~MappedFrame()
    {
        if (m_mapped)
            gst_video_frame_unmap(&m_frame);
    }
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;

    explicit operator bool() const { return m_mapped; }
    GstVideoFrame* get() { return &m_frame; }

private:
    GstVideoFrame m_frame;
    bool m_mapped;
};

// A buffer over memory owned elsewhere.
gst::BufferPtr wrap(unsigned char* data, gsize bytes)
{
    return gst::BufferPtr(
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), data, bytes, 0, bytes, nullptr, nullptr),
        gst::Ref::Adopt);
}

bool convert(const GstVideoInfo& inInfo, GstBuffer* in, const GstVideoInfo& outInfo, GstBuffer* out)
{
    MappedFrame src(inInfo, in, GST_MAP_READ);
    MappedFrame dst(outInfo, out, GST_MAP_WRITE);
    if (!src || !dst)
        return false;
    const ConverterPtr converter(gst_video_converter_new(const_cast<GstVideoInfo*>(&inInfo),
                                                         const_cast<GstVideoInfo*>(&outInfo), nullptr));
    if (!converter)
        return false;
    gst_video_converter_frame(converter.get(), src.get(), dst.get());
    return true;
}

// Whether the field of the top lines is the earlier one: from the caps when they say, else from
// the frame's own flag.
bool topFieldFirst(const GstVideoInfo& info, GstBuffer* buffer)
{
    switch (GST_VIDEO_INFO_FIELD_ORDER(&info)) {
    case GST_VIDEO_FIELD_ORDER_TOP_FIELD_FIRST:
        return true;
    case GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST:
        return false;
    default:
        return GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
    }
}

// Replaces the lines of the later field of a 4-byte-per-pixel picture by the mean of the earlier
// field's lines above and below: the picture at the frame's start, without the combing the two
// fields' moments make when woven together.
void interpolateLaterField(unsigned char* pixels, int width, int height, gsize stride, bool topFirst)
{
    const gsize rowBytes = gsize(width) * 4;
    for (int y = topFirst ? 1 : 0; y < height; y += 2) {
        unsigned char* row = pixels + y * stride;
        const unsigned char* above = y > 0 ? row - stride : nullptr;
        const unsigned char* below = y + 1 < height ? row + stride : nullptr;
        if (above && below) {
            for (gsize i = 0; i < rowBytes; ++i)
                row[i] = static_cast<unsigned char>((unsigned(above[i]) + below[i] + 1) / 2);
        } else if (above || below) {
            std::memcpy(row, above ? above : below, rowBytes);
        }
    }
}

// convertFrame without the frame's orientation.
bool convertStored(const gst::SamplePtr& frame, GstVideoFormat format, QSize size, unsigned char* pixels,
                   gsize bytes)
{
    GstVideoInfo in;
    GstCaps* caps = frame ? gst_sample_get_caps(frame.get()) : nullptr;
    GstBuffer* buffer = frame ? gst_sample_get_buffer(frame.get()) : nullptr;
    if (!caps || !buffer || size.isEmpty() || !gst_video_info_from_caps(&in, caps))
        return false;

    GstVideoInfo out;
    gst_video_info_set_format(&out, format, guint(size.width()), guint(size.height()));
    GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&in);
    GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&in);
    if (bytes < GST_VIDEO_INFO_SIZE(&out))
        return false;
    const gst::BufferPtr target = wrap(pixels, GST_VIDEO_INFO_SIZE(&out));

    const GstVideoInterlaceMode mode = GST_VIDEO_INFO_INTERLACE_MODE(&in);
    if (mode == GST_VIDEO_INTERLACE_MODE_PROGRESSIVE)
        return convert(in, buffer, out, target.get());
    // One field per buffer: no whole frame to make a picture of.
    if (mode == GST_VIDEO_INTERLACE_MODE_ALTERNATE)
        return false;

    // Interlaced or possibly so. The converter keeps the interlacing as it is (it handles each
    // field's chroma apart), so convert to BGRx at the stored size first, mend the fields there,
    // and then scale the progressive picture.
    GstVideoInfo woven;
    gst_video_info_set_interlaced_format(&woven, GST_VIDEO_FORMAT_BGRx, mode,
                                         guint(GST_VIDEO_INFO_WIDTH(&in)), guint(GST_VIDEO_INFO_HEIGHT(&in)));
    GST_VIDEO_INFO_FIELD_ORDER(&woven) = GST_VIDEO_INFO_FIELD_ORDER(&in);
    GST_VIDEO_INFO_FPS_N(&woven) = GST_VIDEO_INFO_FPS_N(&in);
    GST_VIDEO_INFO_FPS_D(&woven) = GST_VIDEO_INFO_FPS_D(&in);
    std::vector<unsigned char> picture(GST_VIDEO_INFO_SIZE(&woven));
    const gst::BufferPtr middle = wrap(picture.data(), picture.size());
    // A mixed stream marks which of its frames are interlaced; the copy keeps the marks for the
    // converter.
    gst_buffer_copy_into(middle.get(), buffer, GST_BUFFER_COPY_FLAGS, 0, 0);
    if (!convert(in, buffer, woven, middle.get()))
        return false;
    if (mode == GST_VIDEO_INTERLACE_MODE_INTERLEAVED ||
        GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED))
        interpolateLaterField(picture.data(), GST_VIDEO_INFO_WIDTH(&woven), GST_VIDEO_INFO_HEIGHT(&woven),
                              GST_VIDEO_INFO_PLANE_STRIDE(&woven, 0), topFieldFirst(in, buffer));

    GstVideoInfo progressive;
    gst_video_info_set_format(&progressive, GST_VIDEO_FORMAT_BGRx, guint(GST_VIDEO_INFO_WIDTH(&in)),
                              guint(GST_VIDEO_INFO_HEIGHT(&in)));
    GST_VIDEO_INFO_FPS_N(&progressive) = GST_VIDEO_INFO_FPS_N(&in);
    GST_VIDEO_INFO_FPS_D(&progressive) = GST_VIDEO_INFO_FPS_D(&in);
    const gst::BufferPtr plain = wrap(picture.data(), picture.size());
    return convert(progressive, plain.get(), out, target.get());
}

// What mendFieldsOnPad keeps of the stream's caps.
struct FieldMending
{
    GstVideoInfo info{};
    bool interlaced = false;
};

// Streaming thread.
GstPadProbeReturn mendFields(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& mending = *static_cast<FieldMending*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        GstCaps* caps = nullptr;
        if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
            return GST_PAD_PROBE_OK;
        gst_event_parse_caps(event, &caps);
        mending.interlaced =
            gst_video_info_from_caps(&mending.info, caps) && GST_VIDEO_INFO_IS_INTERLACED(&mending.info) &&
            GST_VIDEO_INFO_INTERLACE_MODE(&mending.info) != GST_VIDEO_INTERLACE_MODE_ALTERNATE &&
            GST_VIDEO_INFO_N_PLANES(&mending.info) == 1 && GST_VIDEO_INFO_COMP_PSTRIDE(&mending.info, 0) == 4;
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!mending.interlaced || !buffer ||
        (GST_VIDEO_INFO_INTERLACE_MODE(&mending.info) == GST_VIDEO_INTERLACE_MODE_MIXED &&
         !GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED)))
        return GST_PAD_PROBE_OK;
    // The converter's own new buffer: writable without a copy.
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    MappedFrame frame(mending.info, buffer, GST_MAP_READWRITE);
    if (frame)
        interpolateLaterField(static_cast<unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(frame.get(), 0)),
                              GST_VIDEO_FRAME_WIDTH(frame.get()), GST_VIDEO_FRAME_HEIGHT(frame.get()),
                              gsize(GST_VIDEO_FRAME_PLANE_STRIDE(frame.get(), 0)),
                              topFieldFirst(mending.info, buffer));
    return GST_PAD_PROBE_OK;
}

} // namespace

void mendFieldsOnPad(GstPad* pad)
{
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      mendFields, new FieldMending, [](gpointer p) { delete static_cast<FieldMending*>(p); });
}

bool convertFrame(const gst::SamplePtr& frame, GstVideoFormat format, QSize size, unsigned char* pixels,
                  gsize bytes)
{
    const Orientation orientation = orientationOf(frame.get());
    if (orientation == GST_VIDEO_ORIENTATION_IDENTITY)
        return convertStored(frame, format, size, pixels, bytes);
    // Converted as stored into a picture of its own, then turned into place: the converter
    // does not turn pictures.
    const QSize stored = orientedSize(size, orientation);
    GstVideoInfo storedInfo, outInfo;
    if (size.isEmpty() ||
        !gst_video_info_set_format(&storedInfo, format, guint(stored.width()), guint(stored.height())) ||
        !gst_video_info_set_format(&outInfo, format, guint(size.width()), guint(size.height())) ||
        bytes < GST_VIDEO_INFO_SIZE(&outInfo) || GST_VIDEO_INFO_N_PLANES(&storedInfo) != 1)
        return false;
    std::vector<unsigned char> picture(GST_VIDEO_INFO_SIZE(&storedInfo));
    if (!convertStored(frame, format, stored, picture.data(), picture.size()))
        return false;
    orientPixels(picture.data(), stored, gsize(GST_VIDEO_INFO_PLANE_STRIDE(&storedInfo, 0)), pixels,
                 gsize(GST_VIDEO_INFO_PLANE_STRIDE(&outInfo, 0)), GST_VIDEO_INFO_COMP_PSTRIDE(&storedInfo, 0),
                 orientation);
    return true;
}

bool writeDib(const gst::SamplePtr& frame, QSize size, int bitCount, unsigned char* out)
{
    // GStreamer pads BGR rows to 4 bytes like a DIB's: top-down rows straight into the DIB,
    // then flipped in place.
    unsigned char* pixels = out + DibHeaderSize;
    const qsizetype stride = dibStride(size.width(), bitCount);
    const GstVideoFormat format = bitCount == 24 ? GST_VIDEO_FORMAT_BGR : GST_VIDEO_FORMAT_BGRx;
    if (!convertFrame(frame, format, size, pixels, gsize(stride) * size.height()))
        return false;
    flipRows(pixels, stride, size.height());
    writeDibHeader(out, size.width(), size.height(), bitCount);
    return true;
}

std::optional<HResult> answerDibSize(qint64 bytes, long* bufferSize, const unsigned char* buffer)
{
    if (!buffer) {
        *bufferSize = long(bytes);
        return S_OK;
    }
    if (*bufferSize < bytes)
        return E_OUTOFMEMORY;
    return std::nullopt;
}

} // namespace media
