#include "platform/media/framesource_p.h"

#include "platform/media/decoders_p.h"
#include "platform/media/decodeskip_p.h"
#include "platform/media/errors_p.h"
#include "platform/media/orientation_p.h"

#include <gst/app/gstappsink.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto FrameTimeout = std::chrono::seconds(5);
// Decoding forward beats a seek while the way ahead is shorter than this and crosses no
// keyframe we know of (a seek decodes from the keyframe before the time anyway).
constexpr GstClockTime ForwardLimit = GST_SECOND;
constexpr size_t KeptFrames = 8;

// decodebin's GstAutoplugSelectResult (not in a public header).
constexpr int AutoplugTry = 0;
constexpr int AutoplugExpose = 1;

// Streaming thread (decodebin choosing a decoder). Audio is left undecoded: it stays an
// unlinked pad, which the demuxer tolerates while the video pad is linked.
int skipAudioDecoders(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
{
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Audio") && std::strstr(klass, "Decoder") ? AutoplugExpose
                                                                                 : AutoplugTry;
}

// Streaming thread: notes the orientation the stream's tags ask for.
GstPadProbeReturn noteOrientation(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    if (const std::optional<Orientation> turn = orientationFromEvent(GST_PAD_PROBE_INFO_EVENT(info)))
        gst::userData<std::atomic<int>>(data) = int(*turn);
    return GST_PAD_PROBE_OK;
}

} // namespace

void decodeVideoOnly(GstElement* uridecodebin)
{
    g_signal_connect(uridecodebin, "autoplug-select", G_CALLBACK(skipAudioDecoders), nullptr);
}

FrameSource::FrameSource(QByteArray uri) : m_uri(std::move(uri)) {}

HResult FrameSource::startPipeline()
{
    // Parse-launch links the decoder's video pad to the sink when it appears.
    GError* raw = nullptr;
    gst::ElementPtr pipeline(
        gst_parse_launch("uridecodebin name=src ! "
                         "appsink name=sink caps=video/x-raw sync=false max-buffers=3 drop=false "
                         "enable-last-sample=false",
                         &raw),
        gst::Ref::Sink);
    const gst::ErrorPtr error(raw);
    if (!pipeline)
        return E_FAIL;
    gst::ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "src"), gst::Ref::Adopt);
    m_sink = gst::ElementPtr(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"), gst::Ref::Adopt);
    if (!source || !m_sink)
        return E_FAIL;
    g_object_set(source.get(), "uri", m_uri.constData(), nullptr);
    decodeVideoOnly(source.get());
    skipUnreferencedFramesBeforeSegments(pipeline.get());
    setUpDecoders(pipeline.get(), DecoderPace::EveryFrame);
    const gst::PadPtr input(gst_element_get_static_pad(m_sink.get(), "sink"), gst::Ref::Adopt);
    gst::addProbe(input.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, noteOrientation, m_orientation);
    m_pipeline = std::move(pipeline);
    // Running with an unsynchronised sink: the decoder works ahead until the sink holds
    // max-buffers frames, then waits for the next pull.
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return VFW_E_UNKNOWN_FILE_TYPE;
    if (gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 5 * GST_SECOND) != GST_STATE_CHANGE_SUCCESS)
        return VFW_E_TIMEOUT;
    m_head = 0;
    m_headValid = true;
    return S_OK;
}

FrameSource::~FrameSource()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

HResult FrameSource::seek(GstClockTime t)
{
    ++m_counters.seeks;
    m_headValid = false;
    // ACCURATE: the decoder drops the frames before t, so the next frame pulled contains t.
    if (!gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), gint64(t)))
        return E_FAIL;
    return S_OK;
}

HResult FrameSource::pull(Frame& frame)
{
    const auto deadline = Clock::now() + FrameTimeout;
    const gst::BusPtr bus(gst_element_get_bus(m_pipeline.get()), gst::Ref::Adopt);
    for (;;) {
        gst::SamplePtr sample(gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink.get()), 20 * GST_MSECOND),
                              gst::Ref::Adopt);
        if (sample) {
            GstBuffer* buffer = gst_sample_get_buffer(sample.get());
            const GstSegment* segment = gst_sample_get_segment(sample.get());
            if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer))
                continue;
            const GstClockTime pts = GST_BUFFER_PTS(buffer);
            const GstClockTime duration =
                GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : GST_SECOND / 30;
            frame.start = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
            frame.end = frame.start + duration;
            // A sample of our own: appsink rewrites the one it hands out while it is shared
            // (a caps change then trips an assertion), and frames are kept here for a while.
            frame.sample = orientedSample(buffer, gst_sample_get_caps(sample.get()), segment,
                                          Orientation(m_orientation->load()));
            if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
                m_keyframes.insert(frame.start);
            m_head = frame.end;
            m_headValid = true;
            m_kept.push_back(frame);
            if (m_kept.size() > KeptFrames)
                m_kept.pop_front();
            return S_OK;
        }
        if (gst_app_sink_is_eos(GST_APP_SINK(m_sink.get())))
            return VFW_E_NOT_FOUND;
        gst::Handle<GstMessage, gst::MiniObjectTraits<GstMessage>> message(
            gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR), gst::Ref::Adopt);
        if (message) {
            GError* raw = nullptr;
            gst_message_parse_error(message.get(), &raw, nullptr);
            const gst::ErrorPtr error(raw);
            // The pipeline is of no further use; the next picture builds a new one.
            gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
            m_pipeline.reset();
            m_sink.reset();
            m_kept.clear();
            return hresultFromError(error.get(), false);
        }
        if (Clock::now() > deadline)
            return VFW_E_TIMEOUT;
    }
}

const FrameSource::Frame* FrameSource::kept(GstClockTime t) const
{
    for (const Frame& f : m_kept)
        if (f.start <= t && t < f.end)
            return &f;
    return nullptr;
}

HResult FrameSource::frameAt(double seconds, gst::SamplePtr& out)
{
    if (!std::isfinite(seconds))
        return E_INVALIDARG;
    GstClockTime t = GstClockTime(std::llround(std::max(0.0, seconds) * GST_SECOND));
    if (const Frame* f = kept(t)) {
        ++m_counters.reused;
        out = f->sample;
        return S_OK;
    }
    if (!m_pipeline)
        if (const HResult hr = startPipeline(); failed(hr)) {
            m_pipeline.reset();
            return hr;
        }
    bool forward = m_headValid && t >= m_head && t - m_head <= ForwardLimit;
    if (forward) {
        // A keyframe on the way: a seek decodes only from there.
        const auto key = m_keyframes.upper_bound(m_head);
        forward = key == m_keyframes.end() || *key > t;
    }
    if (forward)
        ++m_counters.forward;
    else if (const HResult hr = seek(t); failed(hr))
        return hr;

    Frame frame;
    Frame last;
    bool retried = false;
    for (;;) {
        const HResult hr = pull(frame);
        if (hr == VFW_E_NOT_FOUND) {
            m_headValid = false;
            if (last.sample) {
                // Past the last frame: the last one is the picture at the end.
                out = last.sample;
                return S_OK;
            }
            if (!retried) {
                // Asked for a time after the last frame: decode the last second instead.
                retried = true;
                if (const HResult again = seek(t > GST_SECOND ? t - GST_SECOND : 0); failed(again))
                    return again;
                continue;
            }
        }
        if (failed(hr))
            return hr;
        if (t < frame.end) {
            out = frame.sample;
            return S_OK;
        }
        last = frame;
    }
}

} // namespace media
