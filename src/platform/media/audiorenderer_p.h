#pragma once

#include "platform/media/filterbase_p.h"

#include <QByteArray>

#include <vector>

namespace media {

// An audio renderer: "audioconvert ! audioresample ! scaletempo ! audioconvert !
// audioresample ! capsfilter (float) ! volume ! sink" behind one input pin. scaletempo keeps
// the pitch when the graph plays at another rate; the volume element sets the level on every
// sound server. The sink is pulsesink; the renderer falls back to a silent, clock-synced
// fakesink when no PulseAudio server answers or the server has no output device, so that
// playback still runs at real speed. When the server goes away while it plays,
// reopenOutput() puts a new connection (or the silent sink) in its place.
class AudioRenderer final : public FilterImpl<Filter>
{
public:
    // The default output, or the PulseAudio sink of that name.
    static std::shared_ptr<AudioRenderer> create(const QByteArray& pulseDevice = {});
    AudioRenderer(gst::ElementPtr bin, QByteArray device);
    ~AudioRenderer() override;

    // Whether the sink corrects its stream's place in the sound server by the stream's clock
    // while it plays, when the pipeline keeps time by another clock (see the .cpp).
    void setFollowsStreamClock(bool follow);
    // Starts the sound-server stream afresh (the sink through READY and back to the bin's
    // state); the silent sink has no stream and is left alone.
    void restartOutput();
    // Nanoseconds by which the sound is placed after its time (negative: before it); the
    // output keeps it across reopenOutput(). Sound already handed to the output stays where it
    // was placed: the caller flushes, or calls resyncOutput() while the output plays.
    void setDelay(gint64 nanoseconds);
    gint64 delay() const { return m_delay; }
    // Places the next sound the output receives by its time and the delay, from where the
    // output is, rather than right after the sound before it.
    void resyncOutput();
    // Linear gain, 0 (silence) .. 1.
    void setGain(double gain);
    double gain() const;
    // True when the renderer plays into a fakesink because no sound server or no output device
    // answered.
    bool isSilent() const { return m_silent; }
    // Replaces a PulseAudio output that lost its server by a fresh connection, or by the silent
    // sink when no server answers now; the gain is kept. The caller has paused the pipeline and
    // starts the stream again with a flushing seek. False when the output is the silent sink
    // already (nothing to replace).
    bool reopenOutput();

    std::vector<GstPad*> pinPads() const override;
    QString pinName(GstPad* pad) const override;
    bool inPipelineOnlyWhileLinked() const override { return true; }

private:
    // Adds the sink after the volume element: pulsesink, or the silent fakesink.
    bool buildOutput();

    QByteArray m_device;
    gst::ElementPtr m_gainElement; // the volume element
    gst::ElementPtr m_output;      // the sink
    gst::PadPtr m_input;
    bool m_silent = false;
    bool m_followsStreamClock = true;
    gint64 m_delay = 0;
};

} // namespace media
