#pragma once

#include "platform/media/gst_p.h"
#include "platform/media/hresult.h"
#include "platform/media/probe.h"

#include <QByteArray>

#include <atomic>
#include <deque>
#include <memory>
#include <set>

namespace media {

// Makes a uridecodebin leave audio streams undecoded (unlinked pads, which the demuxer
// tolerates while the video pad is linked): for pipelines that only want pictures.
void decodeVideoOnly(GstElement* uridecodebin);

// The decoded video frames of one file, for the media probe: a pipeline that decodes the
// first video stream into an unsynchronised appsink, running ahead by a few frames. It keeps the
// last few frames and the place it has decoded up to, so that a time it has just decoded costs
// nothing and a time a little ahead is reached by decoding forward; any other time is an
// accurate seek. Whatever the way, the frame given is the one that contains the time.
// UI thread only; every wait is bounded.
class FrameSource
{
public:
    explicit FrameSource(QByteArray uri);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    HResult frameAt(double seconds, gst::SamplePtr& frame);
    ProbeCounters counters() const { return m_counters; }

private:
    struct Frame
    {
        GstClockTime start = 0; // stream time
        GstClockTime end = 0;
        gst::SamplePtr sample;
    };

    HResult startPipeline();
    HResult seek(GstClockTime t);
    // Pulls the next decoded frame; EOS gives VFW_E_NOT_FOUND (and no frame).
    HResult pull(Frame& frame);
    const Frame* kept(GstClockTime t) const;

    QByteArray m_uri;
    gst::ElementPtr m_pipeline;
    gst::ElementPtr m_sink;
    // How the stream's pictures are turned (its tags, noted on the streaming thread); the
    // frames given remember it.
    std::shared_ptr<std::atomic<int>> m_orientation = std::make_shared<std::atomic<int>>(0);
    std::deque<Frame> m_kept; // newest last
    GstClockTime m_head = 0;  // end of the newest frame pulled since the last seek
    bool m_headValid = false;
    std::set<GstClockTime> m_keyframes; // keyframe starts seen so far
    ProbeCounters m_counters;
};

} // namespace media
