#include "platform/media/decoders_p.h"

#include "platform/media/gst_p.h"

#include <sched.h>

#include <algorithm>
#include <cstring>

namespace media {

namespace {

constexpr int MaxDecoderThreads = 4;

// Behind by more than this, the decoder skips to the next keyframe.
constexpr GstClockTimeDiff SkipToKeyframeLateness = 400 * GST_MSECOND;

// What the probe on one decoder's input keeps; its streaming thread only.
struct DecoderLateness
{
    GstSegment segment{};
    bool skipping = false;
    guint64 processed = 0, dropped = 0; // compressed frames, for the quality reports
    // The decoder's base time when the stream was last flushed, until the pipeline sets a new
    // one (see latenessOf).
    GstClockTime baseAtFlush = GST_CLOCK_TIME_NONE;
    DecoderLateness() { gst_segment_init(&segment, GST_FORMAT_UNDEFINED); }
};

// Streaming thread: how far behind its time `buffer` enters `decoder` (0 while not playing:
// a paused pipeline's clock says nothing of the picture's time). A flushing seek while playing
// starts the running time afresh, but the decoder stays playing with its old base time until the
// pipeline has prerolled again and sets a new one: until then every frame looked that far
// behind (the time played so far), and the frames up to the next keyframe were dropped.
GstClockTimeDiff latenessOf(GstElement* decoder, DecoderLateness& state, GstBuffer* buffer)
{
    const GstSegment& segment = state.segment;
    if (segment.format != GST_FORMAT_TIME || !GST_BUFFER_PTS_IS_VALID(buffer) ||
        GST_STATE(decoder) != GST_STATE_PLAYING || GST_STATE_PENDING(decoder) != GST_STATE_VOID_PENDING)
        return 0;
    if (GST_CLOCK_TIME_IS_VALID(state.baseAtFlush)) {
        if (gst_element_get_base_time(decoder) == state.baseAtFlush)
            return 0;
        state.baseAtFlush = GST_CLOCK_TIME_NONE;
    }
    const guint64 runningTime =
        gst_segment_to_running_time(&segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    const gst::ObjectPtr<GstClock> clock(gst_element_get_clock(decoder), gst::Ref::Adopt);
    if (!clock || runningTime == guint64(-1))
        return 0;
    const GstClockTime now = gst_clock_get_time(clock.get());
    const GstClockTime base = gst_element_get_base_time(decoder);
    return GstClockTimeDiff(now) - GstClockTimeDiff(base) - GstClockTimeDiff(runningTime);
}

// Streaming thread: the compressed frames on their way into the decoder.
GstPadProbeReturn skipWhenFarBehind(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& state = gst::userData<DecoderLateness>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) &
        (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH)) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT)
            gst_event_copy_segment(event, &state.segment);
        else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            state.skipping = false;
            if (const gst::ElementPtr decoder(gst_pad_get_parent_element(pad), gst::Ref::Adopt); decoder)
                state.baseAtFlush = gst_element_get_base_time(decoder.get());
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    ++state.processed;
    if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
        state.skipping = false;
        return GST_PAD_PROBE_OK;
    }
    const gst::ElementPtr decoder(gst_pad_get_parent_element(pad), gst::Ref::Adopt);
    if (!decoder)
        return GST_PAD_PROBE_OK;
    if (!state.skipping)
        state.skipping = latenessOf(decoder.get(), state, buffer) > SkipToKeyframeLateness;
    if (!state.skipping)
        return GST_PAD_PROBE_OK;
    // Told as the decoder's own quality report would (it makes none itself: see setUpDecoders).
    ++state.dropped;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    GstMessage* report = gst_message_new_qos(
        GST_OBJECT(decoder.get()), FALSE, gst_segment_to_running_time(&state.segment, GST_FORMAT_TIME, pts),
        gst_segment_to_stream_time(&state.segment, GST_FORMAT_TIME, pts), pts, GST_BUFFER_DURATION(buffer));
    gst_message_set_qos_stats(report, GST_FORMAT_BUFFERS, state.processed, state.dropped);
    gst_element_post_message(decoder.get(), report);
    return GST_PAD_PROBE_DROP;
}

bool isVideoDecoder(GstElementFactory* factory)
{
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Video");
}

// Streaming or UI thread: an element was added somewhere inside the pipeline.
void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
{
    const auto pace = DecoderPace(GPOINTER_TO_INT(data));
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
    if (pace != DecoderPace::KeepPace)
        return;
    const gst::PadPtr input(gst_element_get_static_pad(element, "sink"), gst::Ref::Adopt);
    if (input)
        gst::addProbe(input.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      skipWhenFarBehind, std::make_shared<DecoderLateness>());
}

} // namespace

int decoderThreadCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    // More than four frame threads add a frame of memory each (12 MB for 4K) and delay, and
    // real-time playback does not need them.
    return std::clamp(allowed, 1, MaxDecoderThreads);
}

void setUpDecoders(GstElement* pipeline, DecoderPace pace)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onElementAdded), GINT_TO_POINTER(int(pace)));
}

} // namespace media
