/*
 * Drops compressed H.264 frames at the input of avdec_h264, before time is spent decoding them. A
 * signal handler puts a probe on such a decoder when it joins the pipeline; the probe learns the
 * stream's layout and segment from passing events and tests the buffers against them. A frame is
 * dropped only when it ends by the segment's start and its NAL headers show slices but no
 * reference; one that cannot be judged goes on to the decoder.
 */
#include "platform/media/decodeskip_p.h"

#include "platform/media/gst_p.h"

#include <cstring>
#include <mutex>

namespace media {

namespace {

// What the probe on one decoder's input knows of its stream.
struct DecoderInput
{
    std::mutex mutex;
    GstSegment segment{};
    bool lengthPrefixed = false; // "avc": NAL units with a length before each, else start codes
    int lengthSize = 4;

    // Until a segment event arrives the format is not time, so dropUnneeded lets buffers through.
    DecoderInput() { gst_segment_init(&segment, GST_FORMAT_UNDEFINED); }

    void setCaps(GstCaps* caps)
    {
        const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        if (!s)
            return;
        const gchar* format = gst_structure_get_string(s, "stream-format");
        std::lock_guard lock(mutex);
        lengthPrefixed = format && (std::strcmp(format, "avc") == 0 || std::strcmp(format, "avc3") == 0);
        lengthSize = 4;
        if (const GValue* value = gst_structure_get_value(s, "codec_data");
            value && GST_VALUE_HOLDS_BUFFER(value)) {
            GstBuffer* data = gst_value_get_buffer(value);
            // The low two bits of the fifth byte hold the length size minus one, so 0xff means 4
            // bytes; shorter data leaves the default of 4.
            guint8 config[5];
            if (gst_buffer_extract(data, 0, config, sizeof config) == sizeof config)
                lengthSize = (config[4] & 3) + 1;
        }
    }
};

// Whether an H.264 access unit is a picture nothing refers to: it has slices, and every one
// has nal_ref_idc 0. `visit` gets each NAL unit's first byte.
template <typename Visit>
bool eachNalHeader(const guint8* data, gsize size, bool lengthPrefixed, int lengthSize, Visit visit)
{
    gsize i = 0;
    if (lengthPrefixed) {
        while (i + gsize(lengthSize) < size) {
            gsize length = 0;
            for (int k = 0; k < lengthSize; ++k)
                length = (length << 8) | data[i + gsize(k)];
            i += gsize(lengthSize);
            // A zero length leaves no header byte to visit, and a length past the end does not fit
            // the assumed layout; either way the caller keeps the frame.
            if (length == 0 || length > size - i)
                return false;
            visit(data[i]);
            i += length;
        }
        return i == size;
    }
    // Start codes: 00 00 01 before each unit.
    for (; i + 3 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            visit(data[i + 3]);
            // Together with the loop's own step this resumes after the header byte. A four-byte
            // start code is found from its second zero.
            i += 3;
        }
    return true;
}

bool isUnreferencedPicture(GstBuffer* buffer, bool lengthPrefixed, int lengthSize)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return false;
    int slices = 0;
    bool referenced = false;
    const bool parsed = eachNalHeader(map.data, map.size, lengthPrefixed, lengthSize, [&](guint8 header) {
        // The low five bits are the type, the bits 0x60 are nal_ref_idc: 0x01 is an unreferenced
        // slice, 0x41 a referenced one, 0x65 an IDR slice, and 0x67 (a parameter set) does not
        // count.
        const int type = header & 0x1f;
        if (type >= 1 && type <= 5) {
            ++slices;
            referenced = referenced || (header & 0x60) != 0 || type == 5;
        }
    });
    gst_buffer_unmap(buffer, &map);
    return parsed && slices > 0 && !referenced;
}

// Streaming thread: the decoder's input.
GstPadProbeReturn dropUnneeded(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& input = gst::userData<DecoderInput>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        bool lengthPrefixed = false;
        int lengthSize = 4;
        {
            // A frame at 1.00 s lasting 0.04 s may go when the segment starts at 1.04 s, but not
            // at 1.03 s. The layout is copied out so that the buffer is scanned without the lock.
            std::lock_guard lock(input.mutex);
            // Only frames whose whole time lies before the segment: the decoder would drop
            // their pictures anyway.
            if (input.segment.format != GST_FORMAT_TIME || input.segment.rate < 0 ||
                !GST_BUFFER_PTS_IS_VALID(buffer) || !GST_BUFFER_DURATION_IS_VALID(buffer) ||
                GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer) > input.segment.start)
                return GST_PAD_PROBE_OK;
            lengthPrefixed = input.lengthPrefixed;
            lengthSize = input.lengthSize;
        }
        return isUnreferencedPicture(buffer, lengthPrefixed, lengthSize) ? GST_PAD_PROBE_DROP
                                                                         : GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        std::lock_guard lock(input.mutex);
        gst_event_copy_segment(event, &input.segment);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        // setCaps locks the mutex itself, so it must not be held here: std::mutex is not
        // recursive.
        input.setCaps(caps);
    }
    return GST_PAD_PROBE_OK;
}

// Streaming or UI thread: an element was added somewhere inside the pipeline.
void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "avdec_h264") != 0)
        return;
    const gst::PadPtr sink(gst_element_get_static_pad(element, "sink"), gst::Ref::Adopt);
    if (sink)
        gst::addProbe(sink.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      dropUnneeded, std::make_shared<DecoderInput>());
}

} // namespace

// Call this before the decoder is added, because the signal reports only later additions, those
// inside nested bins included.
void skipUnreferencedFramesBeforeSegments(GstElement* pipeline)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onElementAdded), nullptr);
}

} // namespace media
