#include "platform/media/videorenderer_p.h"

#include "platform/media/backfill_p.h"
#include "platform/media/bitmap.h"
#include "platform/media/dib_p.h"
#include "platform/media/filtergraph_p.h"
#include "platform/media/framecache_p.h"
#include "platform/media/framemailbox_p.h"
#include "platform/media/orientation_p.h"
#include "platform/media/videowindow.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace media {

// What the renderer's streaming thread uses; kept alive by the callbacks that use it.
struct VideoRendererImpl::Shared
{
    std::shared_ptr<FrameMailbox> mailbox = std::make_shared<FrameMailbox>();
    FrameCache cache;
    gst::ElementPtr capsfilter;
    gst::ElementPtr flip; // turns the converted picture upright
    // How the stream's pictures are turned to be shown (its image-orientation tag).
    std::atomic<Orientation> orientation{GST_VIDEO_ORIENTATION_IDENTITY};
    // Set before a seek that ends a held cached frame: the seek's flush releases the hold.
    std::atomic<bool> releaseOnFlush{false};

    mutable std::mutex mutex;
    gst::CapsPtr inputCaps;     // caps of the decoded frames arriving at the input
    gst::SamplePtr lastDecoded; // the newest of them, not yet converted
    GstSegment segment{};       // of the frames arriving at the input
    // The frame the sink has prerolled on (while not playing): where a step starts from.
    std::optional<FrameSpan> cued;
    // A step is on its way: decoded frames that end at or before skipUntil (stream time, ns)
    // are dropped before conversion, and the first one after it becomes the sink's preroll.
    bool stepping = false;
    gint64 skipUntil = -1;
    // Whether the stream's times are whole milliseconds (Matroska's), as the frames seen so far
    // say: unknown until a few have come, false for good once one is not.
    int wholeMsFrames = 0;
    bool otherTimes = false;
    bool wholeMsContainer = false; // the container says so (Matroska, WebM)
    // Where the first frame the renderer was given starts (ns; -1 until it came), the stream's
    // frame 0, which need not start at 0 (Matroska made with AAC sound starts its picture 21 ms
    // late): by its timestamp and in stream time.
    std::atomic<gint64> firstFramePts{-1};
    std::atomic<gint64> firstFrameStreamTime{-1};
    bool timesInWholeMs() const { return !otherTimes && (wholeMsContainer || wholeMsFrames >= 2); }
    std::condition_variable stepDone;
    std::atomic<int> cuedFrames{0};

    Shared() { gst_segment_init(&segment, GST_FORMAT_UNDEFINED); }

    // Streaming thread, with mutex held: whether the step on its way passes over `buffer`.
    bool skipped(GstBuffer* buffer) const
    {
        if (skipUntil < 0 || segment.format != GST_FORMAT_TIME || !GST_BUFFER_PTS_IS_VALID(buffer))
            return false;
        GstClockTime duration = GST_BUFFER_DURATION(buffer);
        GstVideoInfo info;
        if (!GST_CLOCK_TIME_IS_VALID(duration) && inputCaps &&
            gst_video_info_from_caps(&info, inputCaps.get()) && info.fps_n > 0)
            duration = gst_util_uint64_scale_int(GST_SECOND, info.fps_d, info.fps_n);
        if (!GST_CLOCK_TIME_IS_VALID(duration))
            return false;
        const guint64 end =
            gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer) + duration);
        return end != guint64(-1) && gint64(end) <= skipUntil;
    }

    // Streaming thread: the stream was flushed (a seek); a step on its way is void.
    void flushed()
    {
        {
            std::lock_guard lock(mutex);
            lastDecoded.reset();
            cued.reset();
            stepping = false;
            skipUntil = -1;
        }
        stepDone.notify_all();
    }

    // The frame the stream's first cue (its preroll at the start) put on show while the window
    // has not painted it yet; identity only. Until it is painted, the frames after it are
    // dropped, so that a window that appears late shows the file's first frame first. Bounded,
    // for a window that is on its way but never paints (minimized). Later cues (seeks, steps,
    // pauses) come to a window on screen: holding them only delayed the running picture.
    const GstSample* unpaintedCue = nullptr;
    bool firstCue = true;
    std::chrono::steady_clock::time_point cueHoldEnd;
    std::atomic<bool> windowPaints{false}; // a hidden window paints nothing: no hold then
    static constexpr std::chrono::milliseconds CueHold{1000};
    // Cued frames go into the cache only for a still picture: while the graph runs (its first
    // frame, seeks) they would only hold memory until the next pause.
    std::atomic<bool> cacheCues{true};

    // UI thread: the window painted `frame`.
    void framePainted(quintptr frame)
    {
        std::lock_guard lock(mutex);
        if (quintptr(unpaintedCue) == frame)
            unpaintedCue = nullptr;
    }

    // Any thread: a window that paints has not painted the stream's first frame yet (it has
    // not come, or it is on show unpainted).
    bool firstCueUnpainted() const
    {
        std::lock_guard lock(mutex);
        return windowPaints && (firstCue || unpaintedCue);
    }

    // UI thread: the clock starts now. A first frame still unpainted keeps the frames after it
    // back for the whole bound from here, not from its arrival: a start that waited for the
    // paint in vain would otherwise find the hold over at once.
    void clockStarts()
    {
        std::lock_guard lock(mutex);
        if (unpaintedCue)
            cueHoldEnd = std::chrono::steady_clock::now() + CueHold;
    }

    // Serialises updateOutputSize, so that the size it notes and the capsfilter's caps change
    // as one: two callers (the streaming thread on new input caps, the UI thread on a new window
    // size) interleaving could set the older size last while noting the newer one, and frames
    // then kept coming at the older size.
    mutable std::mutex outputMutex;
    QSize appliedSize{-1, -1}; // the size the capsfilter asks for now (as shown); with outputMutex
    Orientation appliedOrientation = GST_VIDEO_ORIENTATION_IDENTITY; // the turn it was asked for

    // Streaming or UI thread: asks the pipeline for frames of the size the window paints (or
    // the native size). Setting the capsfilter's caps makes the converter renegotiate before
    // its next frame. A caller waits at most for another one's caps change, never for a thread.
    void updateOutputSize()
    {
        std::lock_guard lock(outputMutex);
        QSize size = mailbox->targetSize();
        if (size.isEmpty())
            size = mailbox->displaySize();
        const Orientation turn = orientation;
        if (size == appliedSize && turn == appliedOrientation)
            return;
        appliedSize = size;
        appliedOrientation = turn;

        const gst::PadPtr input(gst_element_get_static_pad(capsfilter.get(), "sink"), gst::Ref::Adopt);
        const gst::PadPtr peer(gst_pad_get_peer(input.get()), gst::Ref::Adopt);
        if (const gst::ElementPtr convert(peer ? gst_pad_get_parent_element(peer.get()) : nullptr,
                                          gst::Ref::Adopt);
            convert)
            gst_util_set_object_arg(G_OBJECT(convert.get()), "method", scaleMethodFor(size));

        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx",
                                            "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
        // The sizes are of the picture as shown; the converter makes it before it is turned.
        if (const QSize stored = orientedSize(size, turn); !stored.isEmpty())
            gst_caps_set_simple(caps, "width", G_TYPE_INT, stored.width(), "height", G_TYPE_INT,
                                stored.height(), nullptr);
        const gst::CapsPtr owned(caps, gst::Ref::Adopt);
        g_object_set(capsfilter.get(), "caps", caps, nullptr);
    }

    // Any thread. Well below the stream's size (half or less both ways), two-tap bilinear
    // scaling skips most source pixels anyway and looks like nearest-neighbour, which costs half
    // as much.
    const char* scaleMethod() const
    {
        std::lock_guard lock(outputMutex);
        return scaleMethodFor(appliedSize);
    }
    const char* scaleMethodFor(QSize size) const
    {
        const QSize native = mailbox->displaySize();
        const bool shrunk =
            !size.isEmpty() && size.width() * 2 <= native.width() && size.height() * 2 <= native.height();
        return shrunk ? "nearest-neighbour" : "bilinear";
    }

    // Streaming or UI thread: the decoded stream's caps are known.
    void setInputCaps(GstCaps* caps)
    {
        GstVideoInfo info;
        if (!caps || !gst_video_info_from_caps(&info, caps))
            return;
        {
            std::lock_guard lock(mutex);
            inputCaps = gst::CapsPtr(caps, gst::Ref::Add);
        }
        updateDisplaySize(info);
    }

    // Streaming thread: the stream's tags ask for its pictures to be turned.
    void setOrientation(Orientation turn)
    {
        if (orientation.exchange(turn) == turn)
            return;
        g_object_set(flip.get(), "video-direction", turn, nullptr);
        GstVideoInfo info;
        std::unique_lock lock(mutex);
        const gst::CapsPtr caps = inputCaps;
        lock.unlock();
        if (caps && gst_video_info_from_caps(&info, caps.get()))
            updateDisplaySize(info);
    }

    // The picture's shape as shown: square pixels (the height kept, the width widened or
    // narrowed), turned upright.
    void updateDisplaySize(const GstVideoInfo& info)
    {
        const int width = squarePixelWidth(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_PAR_N(&info),
                                           GST_VIDEO_INFO_PAR_D(&info));
        mailbox->setDisplaySize(orientedSize(QSize(width, GST_VIDEO_INFO_HEIGHT(&info)), orientation));
        updateOutputSize();
    }

    // Streaming thread: pairs the converted frame with the decoded one it was made from. Frames
    // cued while not playing (after seeks and steps) are also kept in the cache; frames while
    // playing are not: copying every one made playback cost measurably more CPU (bench/run.sh).
    void deliver(GstSample* converted, bool cue)
    {
        gst::SamplePtr shown(converted, gst::Ref::Adopt);
        gst::SamplePtr decoded;
        const std::optional<FrameSpan> span = cue ? frameSpan(shown.get()) : std::nullopt;
        {
            std::lock_guard lock(mutex);
            const auto now = std::chrono::steady_clock::now();
            if (cue) {
                // A later cue replaces the first frame on show: nothing is held for it then.
                unpaintedCue = firstCue ? shown.get() : nullptr;
                cueHoldEnd = now + CueHold;
                firstCue = false;
            } else if (unpaintedCue) {
                if (now < cueHoldEnd && windowPaints)
                    return;
                unpaintedCue = nullptr;
            }
            GstBuffer* a = gst_sample_get_buffer(shown.get());
            GstBuffer* b = lastDecoded ? gst_sample_get_buffer(lastDecoded.get()) : nullptr;
            if (a && b && GST_BUFFER_PTS(a) == GST_BUFFER_PTS(b))
                decoded = lastDecoded;
            cued = span;
            if (cue) {
                stepping = false;
                skipUntil = -1;
            }
        }
        if (cue) {
            stepDone.notify_all();
            if (cacheCues) {
                if (span)
                    cache.setFocus(span->start);
                cache.add(shown);
                // Running began meanwhile: its clear may have come before this frame.
                if (!cacheCues)
                    cache.clear();
            }
        }
        mailbox->store(std::move(shown), std::move(decoded));
        if (cue)
            ++cuedFrames; // after the store: who counts cues finds the frame on show
    }

    // Any thread: the stream's nominal frame rate, 0 when its caps say none (0/1: variable).
    double frameRate() const
    {
        std::unique_lock lock(mutex);
        const gst::CapsPtr caps = inputCaps;
        lock.unlock();
        GstVideoInfo info;
        if (!caps || !gst_video_info_from_caps(&info, caps.get()) || info.fps_n <= 0 || info.fps_d <= 0)
            return 0.0;
        return double(info.fps_n) / info.fps_d;
    }

    // Any thread: the stream time of the frame on screen.
    std::optional<FrameSpan> shownSpan() const { return frameSpan(mailbox->shown().get()); }
    // Matroska's demuxer counts the stream time of its first segment from the first frame and
    // that of a seek's segment from the timestamps' zero; seeks take the latter, so for Matroska
    // the frame on screen and frame 0 are placed by their timestamps (GStreamer 1.22).
    bool timesByTimestamp() const
    {
        std::lock_guard lock(mutex);
        return wholeMsContainer;
    }
    std::optional<FrameSpan> shownSeekSpan() const
    {
        const gst::SamplePtr shown = mailbox->shown();
        if (!timesByTimestamp())
            return frameSpan(shown.get());
        GstBuffer* buffer = shown ? gst_sample_get_buffer(shown.get()) : nullptr;
        const std::optional<FrameSpan> span = frameSpan(shown.get());
        if (!buffer || !span || !GST_BUFFER_PTS_IS_VALID(buffer))
            return span;
        const auto pts = gint64(GST_BUFFER_PTS(buffer));
        return FrameSpan{pts, pts + (span->end - span->start)};
    }
    gint64 firstFrameSeekTime() const
    {
        return timesByTimestamp() ? firstFramePts.load() : firstFrameStreamTime.load();
    }
    qint64 shownBytes() const
    {
        const gst::SamplePtr shown = mailbox->shown();
        GstBuffer* buffer = shown ? gst_sample_get_buffer(shown.get()) : nullptr;
        return buffer ? qint64(gst_buffer_get_size(buffer)) : 0;
    }
    gst::CapsPtr outputCaps() const
    {
        GstCaps* caps = nullptr;
        g_object_get(capsfilter.get(), "caps", &caps, nullptr);
        return gst::CapsPtr(caps, gst::Ref::Adopt);
    }
};

namespace {

// Whether `buffer` starts where the segment does: the decoder cuts the frame that holds a seek's
// start down to it.
bool startsTheSegment(GstBuffer* buffer, const GstSegment& segment)
{
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    return segment.format == GST_FORMAT_TIME && GST_CLOCK_TIME_IS_VALID(pts) &&
           pts <= segment.start + GST_USECOND && pts + GST_USECOND >= segment.start;
}

// A frame that the decoder cut down to the seek's start with less than a millisecond of it left,
// in a stream whose times are whole milliseconds: there the frame before the one that starts at
// a whole millisecond lasts its nominal length a fraction of a millisecond past it, and the seek
// asked for the one that starts there. (With exact times such a sliver is the frame that holds
// the target, which ends a hair after it.)
bool isSliverBeforeSegment(GstBuffer* buffer, const GstSegment& segment, bool timesInWholeMs)
{
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    return timesInWholeMs && startsTheSegment(buffer, segment) && GST_CLOCK_TIME_IS_VALID(duration) &&
           duration > 0 && duration < GST_MSECOND;
}

// Streaming thread: notes the decoded frames and their caps on their way into the converter.
GstPadProbeReturn watchInput(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& shared = gst::userData<VideoRendererImpl::Shared>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        std::lock_guard lock(shared.mutex);
        // Frames a step passes over are neither converted nor shown.
        if (shared.skipped(buffer))
            return GST_PAD_PROBE_DROP;
        if (GST_BUFFER_PTS_IS_VALID(buffer) && shared.firstFramePts.load() < 0) {
            shared.firstFramePts = gint64(GST_BUFFER_PTS(buffer));
            const guint64 start =
                shared.segment.format == GST_FORMAT_TIME
                    ? gst_segment_to_stream_time(&shared.segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
                    : guint64(-1);
            shared.firstFrameStreamTime =
                start == guint64(-1) ? gint64(GST_BUFFER_PTS(buffer)) : gint64(start);
        }
        if (GST_BUFFER_PTS_IS_VALID(buffer) && !startsTheSegment(buffer, shared.segment)) {
            if (GST_BUFFER_PTS(buffer) % GST_MSECOND != 0)
                shared.otherTimes = true;
            else
                ++shared.wholeMsFrames;
        }
        if (isSliverBeforeSegment(buffer, shared.segment, shared.timesInWholeMs()))
            return GST_PAD_PROBE_DROP;
        shared.lastDecoded = orientedSample(buffer, shared.inputCaps.get(), nullptr, shared.orientation);
    } else if (const std::optional<Orientation> turn = orientationFromEvent(GST_PAD_PROBE_INFO_EVENT(info))) {
        shared.setOrientation(*turn);
    } else if (GstEvent* tags = GST_PAD_PROBE_INFO_EVENT(info); GST_EVENT_TYPE(tags) == GST_EVENT_TAG) {
        GstTagList* list = nullptr;
        gst_event_parse_tag(tags, &list);
        gchar* container = nullptr;
        if (list && gst_tag_list_get_string(list, GST_TAG_CONTAINER_FORMAT, &container)) {
            // Matroska's times count in its timestamp scale, a millisecond as muxers write it.
            const bool matroska =
                g_str_has_prefix(container, "Matroska") || g_str_has_prefix(container, "WebM");
            std::lock_guard lock(shared.mutex);
            shared.wholeMsContainer = matroska;
        }
        g_free(container);
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info); GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        shared.setInputCaps(caps);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        std::lock_guard lock(shared.mutex);
        gst_event_copy_segment(event, &shared.segment);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        shared.flushed();
        // Flush start has passed the sink: no frame from before the seek can arrive now.
        if (shared.releaseOnFlush.exchange(false))
            shared.mailbox->release();
    }
    return GST_PAD_PROBE_OK;
}

// Streaming thread.
// Streaming thread: the sink's quality reports on their way upstream. The converter skips
// frames up to twice the lateness it is told of; told of a bounded lateness, it skips a few
// frames after a late one instead of seconds of them, and the picture keeps moving.
GstPadProbeReturn boundLateness(GstPad*, GstPadProbeInfo* info, gpointer)
{
    constexpr GstClockTimeDiff MaxReportedLateness = 40 * GST_MSECOND;
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_QOS)
        return GST_PAD_PROBE_OK;
    GstQOSType type;
    gdouble proportion = 1.0;
    GstClockTimeDiff diff = 0;
    GstClockTime timestamp = GST_CLOCK_TIME_NONE;
    gst_event_parse_qos(event, &type, &proportion, &diff, &timestamp);
    if (diff > MaxReportedLateness) {
        GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_qos(type, proportion, MaxReportedLateness, timestamp);
        gst_event_unref(event);
    }
    return GST_PAD_PROBE_OK;
}

GstFlowReturn onPreroll(GstAppSink* sink, gpointer data)
{
    if (GstSample* sample = gst_app_sink_try_pull_preroll(sink, 0))
        gst::userData<VideoRendererImpl::Shared>(data).deliver(sample, true);
    return GST_FLOW_OK;
}

// Streaming thread.
GstFlowReturn onSample(GstAppSink* sink, gpointer data)
{
    if (GstSample* sample = gst_app_sink_try_pull_sample(sink, 0))
        gst::userData<VideoRendererImpl::Shared>(data).deliver(sample, false);
    return GST_FLOW_OK;
}

} // namespace

void configureFrameConverter(GstElement* convert)
{
    // Stretch mode asks for the window's proportions: scale to them, no borders. Converting
    // is the costliest step after decoding; chroma taken as it comes and no dithering (8-bit
    // in, 8-bit out) cut it by a third without a visible difference.
    g_object_set(convert, "add-borders", FALSE, nullptr);
    gst_util_set_object_arg(G_OBJECT(convert), "chroma-mode", "none");
    gst_util_set_object_arg(G_OBJECT(convert), "dither", "none");
}

std::shared_ptr<VideoRenderer> VideoRenderer::create(VideoRendererKind kind)
{
    gst::ensureInit();
    auto shared = std::make_shared<VideoRendererImpl::Shared>();
    gst::ElementPtr bin(gst_bin_new(nullptr), gst::Ref::Sink);
    gst::ElementPtr queue = gst::makeElement("queue");
    gst::ElementPtr convert = gst::makeElement("videoconvertscale");
    shared->capsfilter = gst::makeElement("capsfilter");
    shared->flip = gst::makeElement("videoflip");
    gst::ElementPtr sink = gst::makeElement("appsink", "sink");
    if (!queue || !convert || !shared->capsfilter || !shared->flip || !sink)
        return nullptr;
    configureFrameConverter(convert.get());
    // The decoder works a few frames ahead while the sink waits for a frame's time, so that a
    // frame that costs more than its time to decode, or a busy moment of the machine, does
    // not make the next ones late. Converting and turning happen on the sink's side.
    g_object_set(queue.get(), "max-size-buffers", 3u, "max-size-bytes", 0u, "max-size-time", guint64(0),
                 nullptr);
    // A late frame is still shown (dropping every late one froze the picture on a busy
    // machine, all of them being late); the sink's quality reports make the decoder and the
    // converter skip the frames that would be late before they do the work, so the picture
    // catches up without a growing delay.
    g_object_set(sink.get(), "sync", TRUE, "max-buffers", 1u, "drop", TRUE, "enable-last-sample", FALSE,
                 "qos", TRUE, "max-lateness", gint64(-1), nullptr);
    // Turning (none for most files: the flip then passes frames through) after converting, at the
    // size shown: a frame of the window's size costs less to turn than a decoded one.
    gst_bin_add_many(GST_BIN(bin.get()), queue.get(), convert.get(), shared->capsfilter.get(),
                     shared->flip.get(), sink.get(), nullptr);
    gst_element_link_many(queue.get(), convert.get(), shared->capsfilter.get(), shared->flip.get(),
                          sink.get(), nullptr);
    const gst::PadPtr converted(gst_element_get_static_pad(shared->flip.get(), "sink"), gst::Ref::Adopt);
    mendFieldsOnPad(converted.get());
    const gst::PadPtr sinkInput(gst_element_get_static_pad(sink.get(), "sink"), gst::Ref::Adopt);
    gst_pad_add_probe(sinkInput.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, boundLateness, nullptr, nullptr);
    shared->updateOutputSize();

    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = onPreroll;
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(
        GST_APP_SINK(sink.get()), &callbacks, new std::shared_ptr<VideoRendererImpl::Shared>(shared),
        [](gpointer p) { delete static_cast<std::shared_ptr<VideoRendererImpl::Shared>*>(p); });

    gst::PadPtr target(gst_element_get_static_pad(queue.get(), "sink"), gst::Ref::Adopt);
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", target.get()));
    // Behind the queue: the frames noted and skipped are the ones that go on to be shown.
    const gst::PadPtr queued(gst_element_get_static_pad(queue.get(), "src"), gst::Ref::Adopt);
    gst::addProbe(queued.get(),
                  GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                  GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                  watchInput, shared);
    return std::make_shared<VideoRendererImpl>(kind, std::move(bin), std::move(shared));
}

VideoRendererImpl::VideoRendererImpl(VideoRendererKind kind, gst::ElementPtr bin,
                                     std::shared_ptr<Shared> shared)
    : FilterImpl<VideoRenderer>(std::move(bin)), m_kind(kind), m_shared(std::move(shared)),
      m_input(gst_element_get_static_pad(element(), "sink"), gst::Ref::Adopt),
      m_window(new VideoWindow(m_shared->mailbox)),
      m_sink(gst_bin_get_by_name(GST_BIN(element()), "sink"), gst::Ref::Adopt)
{
    const std::shared_ptr<Shared> hooked = m_shared;
    m_backfill = std::make_unique<Backfill>(
        m_shared->cache,
        Backfill::Hooks{[hooked] { return hooked->shownSpan(); }, [hooked] { return hooked->shownBytes(); },
                        [hooked] { return hooked->outputCaps(); },
                        [hooked] { return hooked->cuedFrames.load(); },
                        [hooked] { return hooked->scaleMethod(); },
                        [hooked] { return int(hooked->orientation.load()); }});
    auto shared_ = m_shared;
    QObject::connect(m_window, &VideoWindow::targetSizeChanged, m_window, [shared_](QSize size) {
        shared_->mailbox->setTargetSize(size);
        shared_->updateOutputSize();
    });
    QObject::connect(m_window, &VideoWindow::framePainted, m_window,
                     [shared_](quintptr frame) { shared_->framePainted(frame); });
    QObject::connect(m_window, &VideoWindow::toPaintChanged, m_window,
                     [shared_](bool toPaint) { shared_->windowPaints = toPaint; });
}

VideoRendererImpl::~VideoRendererImpl()
{
    m_backfill.reset();
    // No streaming thread may touch the window once it is gone.
    stopElement();
    delete m_window.data();
}

bool VideoRendererImpl::isConnected() const
{
    return graphImpl() && gst_pad_is_linked(m_input.get());
}

QSize VideoRendererImpl::nativeVideoSize() const
{
    return isConnected() ? m_shared->mailbox->displaySize() : QSize(0, 0);
}

HResult VideoRendererImpl::getCurrentImage(long* size, unsigned char* buffer)
{
    if (!size)
        return E_POINTER;
    if (!isConnected())
        return VFW_E_NOT_CONNECTED;
    graphImpl()->settleCue();
    waitForStep(std::chrono::seconds(5));
    const QSize native = m_shared->mailbox->displaySize();
    gst::SamplePtr frame = m_shared->mailbox->decoded();
    if (!frame)
        frame = m_shared->mailbox->shown();
    if (!frame || native.isEmpty())
        return E_UNEXPECTED;
    if (const std::optional<HResult> answered = answerDibSize(dibByteCount(native, 32), size, buffer))
        return *answered;
    return writeDib(frame, native, 32, buffer) ? S_OK : E_FAIL;
}

FrameCacheStats VideoRendererImpl::frameCacheStats() const
{
    return {m_shared->cache.frameCount(),
            m_shared->cache.byteCount(),
            FrameCache::MaxFrames,
            FrameCache::MaxBytes,
            m_shared->cuedFrames,
            m_backfill->framesDecoded(),
            m_backfill->busy()};
}

bool VideoRendererImpl::showCachedFrame(double seconds)
{
    if (!isConnected())
        return false;
    gst::SamplePtr frame = m_shared->cache.find(seconds);
    if (!frame)
        return false;
    if (const std::optional<FrameSpan> span = frameSpan(frame.get()))
        m_shared->cache.setFocus(span->start);
    m_shared->releaseOnFlush = false;
    m_shared->mailbox->showHeld(std::move(frame));
    return true;
}

bool VideoRendererImpl::showsCachedFrame() const
{
    return m_shared->mailbox->isHeld();
}

void VideoRendererImpl::releaseOnFlush()
{
    if (m_shared->mailbox->isHeld())
        m_shared->releaseOnFlush = true;
}

void VideoRendererImpl::releaseCachedFrame()
{
    m_shared->releaseOnFlush = false;
    m_shared->mailbox->release();
}

bool VideoRendererImpl::waitForStep(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->stepDone.wait_for(lock, timeout, [&] { return !m_shared->stepping; });
}

bool VideoRendererImpl::stepForward(double seconds, double maxAhead)
{
    if (!isConnected() || !std::isfinite(seconds))
        return false;
    const gint64 t = std::llround(seconds * GST_SECOND);
    {
        std::unique_lock lock(m_shared->mutex);
        // A step still on its way: the next one starts from its frame.
        if (!m_shared->stepDone.wait_for(lock, std::chrono::milliseconds(250),
                                         [&] { return !m_shared->stepping; }))
            return false;
        const std::optional<FrameSpan> cued = m_shared->cued;
        if (!cued || t < cued->end || double(t - cued->start) > maxAhead * GST_SECOND)
            return false;
        m_shared->skipUntil = t;
        m_shared->stepping = true;
    }
    // The frame the step cues replaces a cached one on show.
    m_shared->releaseOnFlush = false;
    m_shared->mailbox->release();
    // One buffer on from the preroll frame, after the frames the input drops: a flushing step
    // in buffers, which the sink answers with a new preroll frame.
    if (!gst_element_send_event(m_sink.get(), gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE))) {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->stepping = false;
            m_shared->skipUntil = -1;
        }
        m_shared->stepDone.notify_all();
        return false;
    }
    return true;
}

void VideoRendererImpl::setSourceUri(const QByteArray& uri)
{
    // Local files only: a second reader of a network stream would fetch it twice.
    m_backfill->setUri(uri.startsWith("file:") ? uri : QByteArray());
}

// Only for a window that shows the picture: a hidden renderer (a capture's private graph) has
// no steps to serve, and a second pipeline there would only cost its grab time.
void VideoRendererImpl::prefetchBehind(double seconds)
{
    if (m_shared->windowPaints)
        m_backfill->want(seconds);
}

void VideoRendererImpl::prefetchBehindNextCue()
{
    if (m_shared->windowPaints)
        m_backfill->wantNextCue();
}

void VideoRendererImpl::leaveStill()
{
    m_shared->cacheCues = false;
    m_backfill->suspend();
    m_shared->cache.clear();
}

void VideoRendererImpl::enterStill()
{
    m_shared->cacheCues = true;
}

bool VideoRendererImpl::firstFrameUnpainted() const
{
    return isConnected() && m_shared->firstCueUnpainted();
}

void VideoRendererImpl::clockStarts()
{
    m_shared->clockStarts();
}

int VideoRendererImpl::framesPrefetched() const
{
    return m_backfill->framesDecoded();
}

std::optional<double> VideoRendererImpl::prerolledFrameStart(GstClockTime timeout)
{
    // The sink reaches paused once its preroll frame is in the mailbox.
    if (!isConnected() ||
        gst_element_get_state(element(), nullptr, nullptr, timeout) != GST_STATE_CHANGE_SUCCESS)
        return std::nullopt;
    const gst::SamplePtr frame = m_shared->mailbox->shown();
    GstBuffer* buffer = frame ? gst_sample_get_buffer(frame.get()) : nullptr;
    const GstSegment* segment = frame ? gst_sample_get_segment(frame.get()) : nullptr;
    if (!buffer || !segment || segment->format != GST_FORMAT_TIME || !GST_BUFFER_PTS_IS_VALID(buffer))
        return std::nullopt;
    const guint64 start = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (start == guint64(-1))
        return std::nullopt;
    return double(start) / GST_SECOND;
}

double VideoRendererImpl::frameRate() const
{
    return isConnected() ? m_shared->frameRate() : 0.0;
}

double VideoRendererImpl::firstFrameStart() const
{
    const gint64 start = isConnected() ? m_shared->firstFrameSeekTime() : -1;
    return start > 0 ? double(start) / GST_SECOND : 0.0;
}

std::optional<qint64> VideoRendererImpl::shownFrameNumber() const
{
    const double rate = frameRate();
    const std::optional<double> start = shownFrameStart();
    if (!(rate > 0) || !start || m_shared->firstFramePts.load() < 0)
        return std::nullopt;
    return std::max<qint64>(0, std::llround((*start - firstFrameStart()) * rate));
}

// The first frame after an accurate seek comes cut to the seek's time (its timestamp moved up
// to it, its duration shortened), so that its start is where the seek asked; where the stream
// has a frame rate, its start is then where its own time ends less one frame.
std::optional<double> VideoRendererImpl::shownFrameStart() const
{
    if (!isConnected())
        return std::nullopt;
    const std::optional<FrameSpan> span = m_shared->shownSeekSpan();
    if (!span)
        return std::nullopt;
    gint64 start = span->start;
    if (const double rate = m_shared->frameRate(); rate > 0) {
        // Containers round frame times (Matroska to the millisecond): a few hundredths of a frame.
        const auto frame = gint64(std::llround(GST_SECOND / rate));
        if (span->end - span->start < frame - frame / 50)
            start = std::max<gint64>(0, span->end - frame);
    }
    return double(start) / GST_SECOND;
}

bool VideoRendererImpl::setLetterBox(bool on)
{
    if (m_kind != VideoRendererKind::Vmr7)
        return false;
    if (m_window)
        m_window->setLetterBox(on);
    return true;
}

std::vector<GstPad*> VideoRendererImpl::pinPads() const
{
    return {m_input.get()};
}

QString VideoRendererImpl::pinName(GstPad*) const
{
    return m_kind == VideoRendererKind::VideoRenderer ? QStringLiteral("Input")
                                                      : QStringLiteral("VMR Input0");
}

void VideoRendererImpl::onLinked(GstPad* pad, GstPad* peer)
{
    FilterImpl<VideoRenderer>::onLinked(pad, peer);
    gst::CapsPtr caps(gst_pad_get_current_caps(peer), gst::Ref::Adopt);
    releaseCachedFrame();
    m_shared->cache.clear();
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->firstCue = true;
    }
    // A new stream: upright until its tags say otherwise.
    m_shared->setOrientation(GST_VIDEO_ORIENTATION_IDENTITY);
    m_shared->setInputCaps(caps.get());
    if (m_window)
        m_window->setConnected(true);
}

void VideoRendererImpl::onUnlinked(GstPad*)
{
    // Another stream may come: the frames kept are of this one.
    m_backfill->setUri({});
    releaseCachedFrame();
    m_shared->cache.clear();
    if (m_window)
        m_window->setConnected(false);
}

void VideoRendererImpl::detach()
{
    FilterImpl<VideoRenderer>::detach();
    if (m_window)
        m_window->setConnected(false);
}

} // namespace media
