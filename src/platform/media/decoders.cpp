#include "platform/media/decoders_p.h"

#include "platform/media/gst_p.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace media {

namespace {

// Behind by more than this, the decoder skips to the next keyframe.
constexpr GstClockTimeDiff SkipToKeyframeLateness = 400 * GST_MSECOND;
// The most lateness an upstream element is told of.
constexpr GstClockTimeDiff MaxReportedLateness = 100 * GST_MSECOND;

// One decoder's view of how late the picture is.
struct Lateness
{
    std::atomic<GstClockTimeDiff> behind{0}; // as the newest quality report said
    bool skipping = false;                   // decoder's input thread only
};

// Streaming threads: the sink's quality reports on their way up to the decoder.
GstPadProbeReturn noteLateness(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_QOS)
        return GST_PAD_PROBE_OK;
    GstQOSType type;
    gdouble proportion = 1.0;
    GstClockTimeDiff diff = 0;
    GstClockTime timestamp = GST_CLOCK_TIME_NONE;
    gst_event_parse_qos(event, &type, &proportion, &diff, &timestamp);
    gst::userData<Lateness>(data).behind = diff;
    if (diff <= MaxReportedLateness)
        return GST_PAD_PROBE_OK;
    GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_qos(type, proportion, MaxReportedLateness, timestamp);
    gst_event_unref(event);
    return GST_PAD_PROBE_OK;
}

// Streaming thread: the compressed frames on their way into the decoder.
GstPadProbeReturn skipWhenFarBehind(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& lateness = gst::userData<Lateness>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
            lateness.behind = 0;
            lateness.skipping = false;
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
        // A fresh start: how late it is comes with the next report.
        lateness.skipping = false;
        lateness.behind = 0;
        return GST_PAD_PROBE_OK;
    }
    if (!lateness.skipping && lateness.behind > SkipToKeyframeLateness)
        lateness.skipping = true;
    return lateness.skipping ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

bool isVideoDecoder(GstElementFactory* factory)
{
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Video");
}

// Streaming or UI thread: an element was added somewhere inside the pipeline.
void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || !isVideoDecoder(factory))
        return;
    if (g_str_has_prefix(GST_OBJECT_NAME(factory), "avdec_") &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", decoderThreadCount(), nullptr);
    // A decoded frame is never thrown away for being late: it cost its decoding already, and
    // a decoder that cannot keep up then showed nothing at all. The converter skips late frames
    // before converting them, and the skip to the next keyframe below bounds the delay.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "qos"))
        g_object_set(element, "qos", FALSE, nullptr);
    const gst::PadPtr input(gst_element_get_static_pad(element, "sink"), gst::Ref::Adopt);
    const gst::PadPtr output(gst_element_get_static_pad(element, "src"), gst::Ref::Adopt);
    if (!input || !output)
        return;
    auto lateness = std::make_shared<Lateness>();
    gst::addProbe(output.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, noteLateness, lateness);
    gst::addProbe(input.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                  skipWhenFarBehind, lateness);
}

} // namespace

int decoderThreadCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    return std::clamp(allowed, 1, 16);
}

void setUpDecoders(GstElement* pipeline)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onElementAdded), nullptr);
}

} // namespace media
