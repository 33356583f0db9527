#pragma once

#include "platform/media/filterbase_p.h"

namespace media {

// An audio renderer: "audioconvert ! audioresample ! scaletempo ! audioconvert !
// audioresample ! sink" behind one input pin. scaletempo keeps the pitch when the graph plays
// at another rate. The sink is pulsesink; the default renderer falls back to a silent,
// clock-synced fakesink (with a volume element, so the gain still applies) when no
// PulseAudio server answers, so that playback still runs at real speed.
class AudioRenderer final : public FilterImpl<Filter>
{
public:
    // The default output, or the PulseAudio sink of that name.
    static std::shared_ptr<AudioRenderer> create(const QByteArray& pulseDevice = {});
    AudioRenderer(gst::ElementPtr bin, gst::ElementPtr gainElement, bool silent);
    ~AudioRenderer() override;

    // Linear gain, 0 (silence) .. 1.
    void setGain(double gain);
    double gain() const;
    // True when the renderer plays into a fakesink because no sound server answered.
    bool isSilent() const { return m_silent; }

    std::vector<GstPad*> pinPads() const override;
    QString pinName(GstPad* pad) const override;
    bool inPipelineOnlyWhileLinked() const override { return true; }

private:
    gst::ElementPtr m_gainElement; // pulsesink or volume: both have a "volume" property
    gst::PadPtr m_input;
    bool m_silent;
};

} // namespace media
