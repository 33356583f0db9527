#pragma once

#include "platform/media/framecache_p.h"
#include "platform/media/gst_p.h"

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace media {

// Decodes the frames just before the frame on screen into the renderer's frame cache, so that
// steps back find them there instead of each decoding again from the keyframe before it. A
// second pipeline of its own (the file decoded at the size the renderer paints), driven by a
// thread of its own; it and the decoder's threads run at idle scheduling priority, so that they
// only use what the playing pipeline and the UI leave.
//
// The graph asks after every pause, seek or step (want); the work starts once the frame asked
// for is on screen, decodes from the keyframe before the cached run of frames behind it, and
// stops once the run is long enough (about a second, or half of what the cache holds). A wish
// for a place far from the work in hand drops that work at once; suspend (running) drops it
// and frees the pipeline.
class Backfill
{
public:
    struct Hooks
    {
        // Any thread: the stream time of the frame on screen and its size in bytes.
        std::function<std::optional<FrameSpan>()> shownFrame;
        std::function<qint64()> shownBytes;
        // Any thread: the caps the renderer converts frames to.
        std::function<gst::CapsPtr()> outputCaps;
        // Any thread: counts the frames the pipeline has cued.
        std::function<int()> cueCount;
        // Any thread: the converter's scaling method, so that frames come out as the
        // renderer's do.
        std::function<const char*()> scaleMethod;
        // Any thread: how the renderer turns the converted frames (GstVideoOrientationMethod).
        std::function<int()> orientation;
    };

    Backfill(FrameCache& cache, Hooks hooks);
    ~Backfill();
    Backfill(const Backfill&) = delete;
    Backfill& operator=(const Backfill&) = delete;

    // UI thread. The file to decode (empty: none).
    void setUri(const QByteArray& uri);
    // UI thread: the frame containing `seconds` of stream time is (or is about to be) on screen.
    void want(double seconds);
    // UI thread: the frame the pipeline cues next will be on screen (a pause from running,
    // whose frame is not known yet). The pipeline is made ready meanwhile.
    void wantNextCue();
    // UI thread: drops the work and frees the pipeline (the graph runs, or the stream went).
    void suspend();

    // For tests and benchmarks: frames decoded into the cache so far; whether there is work
    // in hand or asked for.
    int framesDecoded() const;
    bool busy() const;

private:
    void loop();
    bool stale(quint64 generation) const;
    // Waits until the frame containing `position` is shown; its span, or nothing.
    // With position NextCue: until the pipeline has cued a frame after cueMark.
    std::optional<FrameSpan> waitForShown(gint64 position, int cueMark, quint64 generation);
    void fillBehind(const FrameSpan& shown, quint64 generation);
    // Decodes the frames that end at or before `end` from the keyframe before it into the
    // cache; false when nothing could be decoded.
    bool decodeBefore(gint64 end, quint64 generation);
    bool ensurePipeline(const QByteArray& uri, quint64 generation);
    GstStateChangeReturn waitStarted(quint64 generation);
    void dropPipeline();

    FrameCache& m_cache;
    Hooks m_hooks;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QByteArray m_uri;
    static constexpr gint64 NextCue = -2;
    gint64 m_position = -1; // ns: the frame to fill behind; -1 while running; or NextCue
    int m_cueMark = 0;
    quint64 m_requests = 0; // counts wishes; the thread looks at the newest
    quint64 m_handled = 0;  // the wishes the thread has taken
    bool m_working = false;
    quint64 m_generation = 0; // counts wishes that drop the work in hand
    bool m_quit = false;
    // What the thread works on now: frames before m_workEnd (ns), for the job's generation.
    gint64 m_workEnd = -1;
    int m_decoded = 0;

    // The thread's own.
    gst::ElementPtr m_pipeline;
    gst::ElementPtr m_sink;
    gst::ElementPtr m_capsfilter;
    gst::ElementPtr m_flip;
    gst::ElementPtr m_convert;
    QByteArray m_pipelineUri;
    bool m_failed = false; // the file cannot be decoded here; not tried again
    std::thread m_thread;
};

} // namespace media
