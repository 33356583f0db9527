#include "platform/media/audiorenderer_p.h"

namespace media {

namespace {

// A pulsesink that reaches the server, or nothing. Opening (READY) connects to the server and
// fails at once when there is none.
gst::ElementPtr openPulseSink(const QByteArray& device)
{
    gst::ElementPtr sink = gst::makeElement("pulsesink");
    if (!sink)
        return {};
    if (!device.isEmpty())
        g_object_set(sink.get(), "device", device.constData(), nullptr);
    const bool ok = gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return ok ? sink : gst::ElementPtr();
}

} // namespace

std::shared_ptr<AudioRenderer> AudioRenderer::create(const QByteArray& pulseDevice)
{
    gst::ensureInit();
    gst::ElementPtr bin(gst_bin_new(nullptr), gst::Ref::Sink);
    const char* const chain[] = {"audioconvert", "audioresample", "scaletempo", "audioconvert",
                                 "audioresample"};
    std::vector<gst::ElementPtr> elements;
    for (const char* factory : chain)
        elements.push_back(gst::makeElement(factory));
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
    renderer->m_lastConverter = elements.back();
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
    std::vector<gst::ElementPtr> output;
    gst::ElementPtr gainElement = openPulseSink(m_device);
    m_silent = !gainElement;
    if (m_silent) {
        gainElement = gst::makeElement("volume");
        gst::ElementPtr sink = gst::makeElement("fakesink");
        if (sink)
            g_object_set(sink.get(), "sync", TRUE, nullptr);
        output.push_back(gainElement);
        output.push_back(std::move(sink));
    } else {
        output.push_back(gainElement);
    }
    GstElement* previous = m_lastConverter.get();
    for (const gst::ElementPtr& e : output) {
        if (!e)
            return false;
        gst_bin_add(GST_BIN(element()), e.get());
        if (!gst_element_link(previous, e.get()))
            return false;
        previous = e.get();
    }
    m_output = std::move(output);
    m_gainElement = std::move(gainElement);
    return true;
}

bool AudioRenderer::reopenOutput()
{
    if (m_silent)
        return false;
    for (const gst::ElementPtr& e : m_output) {
        gst_element_set_locked_state(e.get(), TRUE);
        gst_element_set_state(e.get(), GST_STATE_NULL);
        gst_bin_remove(GST_BIN(element()), e.get());
    }
    m_output.clear();
    if (!buildOutput())
        return false;
    setGain(m_gain);
    for (const gst::ElementPtr& e : m_output)
        gst_element_sync_state_with_parent(e.get());
    return true;
}

void AudioRenderer::setGain(double gain)
{
    m_gain = gain;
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
