#include "platform/media/audiorenderer_p.h"

#include <gst/audio/audio-format.h>

namespace media {

namespace {

// A pulsesink that reaches the server and a sink there, or nothing. Opening (READY) connects
// to the server and fails at once when there is none. A server that runs without any output
// device (or without the named one) still lets it open, but then offers no formats: the
// stream would never negotiate and the pipeline would wait for it for good.
gst::ElementPtr openPulseSink(const QByteArray& device)
{
    gst::ElementPtr sink = gst::makeElement("pulsesink");
    if (!sink)
        return {};
    if (!device.isEmpty())
        g_object_set(sink.get(), "device", device.constData(), nullptr);
    // Writes of 40 ms rather than 10: a quarter of the wake-ups, here and in the sound server;
    // the buffer stays 200 ms long.
    g_object_set(sink.get(), "latency-time", gint64(40 * G_TIME_SPAN_MILLISECOND), nullptr);
    bool ok = gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    if (ok) {
        const gst::PadPtr pad(gst_element_get_static_pad(sink.get(), "sink"), gst::Ref::Adopt);
        const gst::CapsPtr caps(gst_pad_query_caps(pad.get(), nullptr), gst::Ref::Adopt);
        ok = caps && !gst_caps_is_empty(caps.get());
    }
    if (ok && !device.isEmpty()) {
        // PipeWire offers formats for any name; the description is there only for a real sink.
        gchar* description = nullptr;
        g_object_get(sink.get(), "device-name", &description, nullptr);
        ok = gst::CharPtr(description) != nullptr;
    }
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return ok ? sink : gst::ElementPtr();
}

} // namespace

std::shared_ptr<AudioRenderer> AudioRenderer::create(const QByteArray& pulseDevice)
{
    gst::ensureInit();
    gst::ElementPtr bin(gst_bin_new(nullptr), gst::Ref::Sink);
    // The level is set here by the volume element at the end rather than by the sink's stream
    // volume: PipeWire's PulseAudio service (0.3.65) ignores the stream volume that pulsesink
    // sets, and the silent sink has none. It works on float samples, so that low levels keep
    // their precision (on 16-bit samples the gain has 13 bits) and silence stays exact zeros.
    const char* const chain[] = {"audioconvert",  "audioresample", "scaletempo", "audioconvert",
                                 "audioresample", "capsfilter",    "volume"};
    constexpr size_t floatFilter = 5;
    std::vector<gst::ElementPtr> elements;
    for (const char* factory : chain)
        elements.push_back(gst::makeElement(factory));
    if (elements[floatFilter]) {
        const gst::CapsPtr floats(gst_caps_from_string("audio/x-raw,format=" GST_AUDIO_NE(F32)),
                                  gst::Ref::Adopt);
        g_object_set(elements[floatFilter].get(), "caps", floats.get(), nullptr);
    }
    for (const gst::ElementPtr& e : elements) {
        if (!e)
            return nullptr;
        gst_bin_add(GST_BIN(bin.get()), e.get());
    }
    for (size_t i = 1; i < elements.size(); ++i)
        if (!gst_element_link(elements[i - 1].get(), elements[i].get()))
            return nullptr;

    gst::PadPtr target(gst_element_get_static_pad(elements.front().get(), "sink"), gst::Ref::Adopt);
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", target.get()));
    auto renderer = std::make_shared<AudioRenderer>(std::move(bin), pulseDevice);
    renderer->m_gainElement = elements.back();
    if (!renderer->buildOutput())
        return nullptr;
    return renderer;
}

AudioRenderer::AudioRenderer(gst::ElementPtr bin, QByteArray device)
    : FilterImpl<Filter>(std::move(bin)), m_device(std::move(device)),
      m_input(gst_element_get_static_pad(element(), "sink"), gst::Ref::Adopt)
{}

AudioRenderer::~AudioRenderer()
{
    stopElement();
}

bool AudioRenderer::buildOutput()
{
    gst::ElementPtr sink = openPulseSink(m_device);
    m_silent = !sink;
    if (m_silent) {
        sink = gst::makeElement("fakesink");
        if (!sink)
            return false;
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    }
    gst_bin_add(GST_BIN(element()), sink.get());
    if (!gst_element_link(m_gainElement.get(), sink.get()))
        return false;
    m_output = std::move(sink);
    setFollowsStreamClock(m_followsStreamClock);
    setDelay(m_delay);
    return true;
}

// Following the stream's clock ("skew", the sink's default) corrects the write position by
// every reading of it, and just after a flush libpulse 16.1's readings are unreliable (pulsesink
// 1.22 takes pa_stream_get_time as it comes): a correction taken from one put the sound far
// ahead in the server's buffer, the stream then reported times of thousands of hours and took
// no more sound, so a seek or a rate change while playing silenced the file for good. Not
// following it ("none"), the stream is placed once when it starts and after each flush.
void AudioRenderer::setFollowsStreamClock(bool follow)
{
    m_followsStreamClock = follow;
    if (!m_silent && m_output)
        gst_util_set_object_arg(G_OBJECT(m_output.get()), "slave-method", follow ? "skew" : "none");
}

bool AudioRenderer::reopenOutput()
{
    if (m_silent)
        return false;
    gst_element_set_locked_state(m_output.get(), TRUE);
    gst_element_set_state(m_output.get(), GST_STATE_NULL);
    gst_bin_remove(GST_BIN(element()), m_output.get());
    m_output.reset();
    if (!buildOutput())
        return false;
    gst_element_sync_state_with_parent(m_output.get());
    return true;
}

void AudioRenderer::restartOutput()
{
    if (m_silent || !m_output)
        return;
    gst_element_set_state(m_output.get(), GST_STATE_READY);
    gst_element_sync_state_with_parent(m_output.get());
}

// The sink's ts-offset moves where each buffer is written into the sound-server stream (and
// when the silent sink lets it pass), not the pipeline's time: the picture and the position
// stay as they are. A negative offset drops the sound that would come before the start.
void AudioRenderer::setDelay(gint64 nanoseconds)
{
    m_delay = nanoseconds;
    if (m_output)
        g_object_set(m_output.get(), "ts-offset", nanoseconds, nullptr);
}

namespace {

// Streaming thread: one buffer marked, and the probe goes.
GstPadProbeReturn markResync(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_RESYNC);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_REMOVE;
}

} // namespace

// A sound sink writes each buffer right after the one before while their places differ by
// less than its alignment threshold (40 ms), and moves only after a difference has lasted its
// discont-wait (1 s): a new delay would be heard a second late, with the sound in between
// where the old one put it. A buffer marked for resync is placed where it belongs at once.
void AudioRenderer::resyncOutput()
{
    if (!m_output)
        return;
    const gst::PadPtr pad(gst_element_get_static_pad(m_output.get(), "sink"), gst::Ref::Adopt);
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, markResync, nullptr, nullptr);
}

void AudioRenderer::setGain(double gain)
{
    g_object_set(m_gainElement.get(), "volume", gain, nullptr);
}

double AudioRenderer::gain() const
{
    double gain = 0;
    g_object_get(m_gainElement.get(), "volume", &gain, nullptr);
    return gain;
}

std::vector<GstPad*> AudioRenderer::pinPads() const
{
    return {m_input.get()};
}

QString AudioRenderer::pinName(GstPad*) const
{
    return QStringLiteral("Audio Input pin (rendered)");
}

} // namespace media
