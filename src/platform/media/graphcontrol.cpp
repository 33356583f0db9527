#include "platform/media/filtergraph_p.h"

#include "platform/media/audiorenderer_p.h"
#include "platform/media/videorenderer_p.h"
#include "platform/media/videowindow.h"

#include <QTimer>

#include <cmath>
#include <utility>

namespace media {

namespace {

// How long reading the current image (settleCue) waits for the frame at the position.
constexpr GstClockTime CueTimeout = 5 * GST_SECOND;
// How long the position after a pause waits for the frame the pause leaves on screen.
constexpr GstClockTime PauseCueTimeout = 2 * GST_SECOND;
// A frame at most this far ahead of the cued one is reached by decoding on from there (a
// step); farther, a seek decodes less (from the keyframe before it) or about as much.
constexpr double StepAhead = 0.5;
// Steps stay this far from the end, where the stream's end would meet them.
constexpr double StepEndMargin = 0.5;
// How long running waits for the window to paint the first frame.
constexpr int FirstPaintWaitMs = 1000;
// How long a sound-server stream may wait unplayed before running starts it afresh (see run):
// its sound would come that much after the picture.
constexpr auto UnplayedStreamWait = std::chrono::milliseconds(100);
// A loop's end is placed by the nominal frame rate: frame n starts at n / rate. Containers round
// timestamps (Matroska to the millisecond): times this share of a frame before a frame's
// nominal start count as that frame, and the loop stops this share of a frame before it, so
// that end's frame is left out even when its timestamp came out early.
constexpr double FrameTimeTolerance = 0.02;

gint64 toNanoseconds(double seconds)
{
    return std::llround(seconds * GST_SECOND);
}

// Where a loop that ends at `end` stops, and where the file goes on from after that stop: the
// start of the frame that contains `end`. Without a frame rate, `end` itself.
std::pair<gint64, gint64> loopStopFor(double end, double frameRate)
{
    if (!(frameRate > 0))
        return {toNanoseconds(end), toNanoseconds(end)};
    const double frame = std::floor(end * frameRate + FrameTimeTolerance);
    return {toNanoseconds((frame - FrameTimeTolerance) / frameRate), toNanoseconds(frame / frameRate)};
}

} // namespace

HResult FilterGraphImpl::setPipelineState(GstState state)
{
    for (const auto& filter : m_filters)
        filterBase(filter)->prepareToStream();
    // Running again may meet a new fault; pausing a failed graph only repeats the old one.
    if (state == GST_STATE_PLAYING)
        m_bus->rearmErrorReport();
    return gst_element_set_state(m_pipeline.get(), state) == GST_STATE_CHANGE_FAILURE ? E_FAIL : S_OK;
}

// A graph with a picture keeps time by the system clock, and its sound output follows it (an
// audio sink slaves to the pipeline's clock): a sound server's clock stands still while a stream
// joining an idle output waits out the output's latency (1.5 s on a null sink), and the picture
// stood still with it. The output places its stream by that clock when it starts and after each
// flush, and does not follow its own stream's clock in between, whose readings after a flush can
// be wild (AudioRenderer::setFollowsStreamClock): so seeks and rate changes keep the stream.
// Sound alone keeps the output's own clock, so that none of it is dropped while the output
// starts; its stream is started afresh before each flush instead (restartAudioOutputs).
void FilterGraphImpl::chooseClock()
{
    GstPipeline* pipeline = GST_PIPELINE(m_pipeline.get());
    m_soundKeepsTime = !firstVideoRenderer(true);
    for (const auto& filter : m_filters)
        if (auto* audio = dynamic_cast<AudioRenderer*>(filter.get()))
            audio->setFollowsStreamClock(m_soundKeepsTime);
    if (!m_soundKeepsTime) {
        const gst::ObjectPtr<GstClock> clock(gst_system_clock_obtain(), gst::Ref::Adopt);
        gst_pipeline_use_clock(pipeline, clock.get());
    } else {
        gst_pipeline_auto_clock(pipeline);
    }
}

// A sound-server stream that has waited without ever playing (since the file opened, or since
// it was started afresh) has a clock that ran all that while (pulsesink 1.22 on libpulse 16.1,
// also on PipeWire's service): running places the first sound that far into the server's
// buffer, so it is heard that much late. Sound alone keeps time by that clock and the position
// stood at 0 for as long; with a picture, the sound lagged it by as much and the end came that
// late. Started afresh just before running, the stream's clock is right.
HResult FilterGraphImpl::run()
{
    if (audioStreamWaitedLong()) {
        const double position = currentPosition();
        restartAudioOutputs();
        seekPipeline(position, m_rate);
    } else {
        syncPipeline(true);
    }
    if (m_loopUnsynced) {
        const double position = currentPosition();
        if (loopNeedsSeek(position))
            seekPipeline(position, m_rate);
        m_loopUnsynced = false;
    }
    // Frames kept for steps are of no use to a running picture: their memory goes back.
    if (VideoRendererImpl* renderer = firstVideoRenderer(true))
        renderer->leaveStill();
    chooseClock();
    m_cuedPosition.reset();
    m_positionFromFrame = false;
    m_audioMayHavePlayed = true;
    m_state = FilterState::Running;
    if (m_runHeld || holdRunForFirstPaint())
        return S_OK;
    return startPipeline();
}

HResult FilterGraphImpl::startPipeline()
{
    if (VideoRendererImpl* renderer = firstVideoRenderer(true))
        renderer->clockStarts();
    m_soundQueued = true;
    return setPipelineState(GST_STATE_PLAYING);
}

// Right after a file opens, its first frame is cued but the window may not have painted it
// yet (it paints on this thread, later). A clock started now would have run on by the time it
// is painted, and the next frame replaced it at once, before its time was up: so the pipeline
// stays paused until the window reports that paint, and the sound starts with the picture.
// Bounded, for a window that is to paint but does not (minimized, an owner never shown); a
// window that paints nothing (hidden) and a file without a picture do not wait.
bool FilterGraphImpl::holdRunForFirstPaint()
{
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    VideoWindow* window = renderer ? renderer->window() : nullptr;
    if (!window || !renderer->firstFrameUnpainted() || window->window()->isMinimized())
        return false;
    // A new timer each time: the connections of the last one (to an earlier window) go with it.
    m_runHold = std::make_unique<QTimer>();
    m_runHold->setSingleShot(true);
    QObject::connect(m_runHold.get(), &QTimer::timeout, [this] { releaseRun(); });
    // Queued: the clock starts once the paint is on screen, and the renderer has heard of it.
    m_runHoldConnections.push_back(QObject::connect(
        window, &VideoWindow::framePainted, m_runHold.get(),
        [this] {
            const VideoRendererImpl* renderer = firstVideoRenderer(true);
            if (!renderer || !renderer->firstFrameUnpainted())
                releaseRun();
        },
        Qt::QueuedConnection));
    m_runHoldConnections.push_back(
        QObject::connect(window, &VideoWindow::toPaintChanged, m_runHold.get(), [this](bool toPaint) {
            if (!toPaint)
                releaseRun();
        }));
    m_runHeld = true;
    m_runHold->start(FirstPaintWaitMs);
    return true;
}

void FilterGraphImpl::releaseRun()
{
    if (!m_runHeld)
        return;
    cancelRunHold();
    if (m_state == FilterState::Running)
        startPipeline();
}

void FilterGraphImpl::cancelRunHold()
{
    m_runHeld = false;
    if (m_runHold)
        m_runHold->stop();
    // Once released, the window's paints are none of the hold's business (each one posted a
    // call to it, for as long as the file stayed open).
    for (const QMetaObject::Connection& connection : m_runHoldConnections)
        QObject::disconnect(connection);
    m_runHoldConnections.clear();
}

HResult FilterGraphImpl::pause()
{
    // A run still on hold for the first paint has not moved the pipeline.
    const bool ran = pipelineRuns();
    cancelRunHold();
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    if (renderer)
        renderer->enterStill(); // before the frame the pause cues
    const HResult hr = setPipelineState(GST_STATE_PAUSED);
    // Pausing a running video sink makes the frame it was waiting to show its preroll frame:
    // the picture moves on by that frame, while the clock stopped inside the one before.
    if (ran) {
        m_positionFromFrame = true;
        if (renderer)
            renderer->prefetchBehindNextCue();
    } else if (m_state == FilterState::Running) {
        m_positionFromFrame = true; // the frame on show, which stayed cued
    } else if (m_cuedPosition) {
        prefetchBehind(*m_cuedPosition);
    }
    m_state = FilterState::Paused;
    return hr;
}

HResult FilterGraphImpl::stop()
{
    cancelRunHold();
    if (VideoRendererImpl* renderer = firstVideoRenderer(true))
        renderer->enterStill();
    // Stopped keeps the pipeline paused, so that the frame at the position stays cued.
    const HResult hr = setPipelineState(GST_STATE_PAUSED);
    m_state = FilterState::Stopped;
    return hr;
}

// Does not wait for the frame: the window shows it when it comes, and what reads it
// (getCurrentImage) waits for it then. Waiting here would hold the UI thread while the player
// opens a file, for a frame that nothing looks at before it runs the graph.
HResult FilterGraphImpl::stopWhenReady()
{
    if (const HResult hr = stop(); failed(hr))
        return hr;
    if (m_cueDeferred)
        return S_OK; // the frame is shown already
    switch (gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0)) {
    case GST_STATE_CHANGE_FAILURE:
        return E_FAIL;
    case GST_STATE_CHANGE_ASYNC:
        return S_FALSE; // on its way
    default:
        return S_OK;
    }
}

HResult FilterGraphImpl::waitForCue()
{
    // Paused is reached once every renderer has its frame (in the mailbox, for video).
    switch (gst_element_get_state(m_pipeline.get(), nullptr, nullptr, CueTimeout)) {
    case GST_STATE_CHANGE_FAILURE:
        return E_FAIL;
    case GST_STATE_CHANGE_ASYNC:
        return VFW_E_TIMEOUT;
    default:
        return S_OK;
    }
}

void FilterGraphImpl::setNotifyWindow(QObject* target, int eventType)
{
    m_bus->setNotifyTarget(target, eventType);
}

std::optional<GraphEvent> FilterGraphImpl::getEvent(int timeoutMs)
{
    return m_bus->takeEvent(timeoutMs);
}

double FilterGraphImpl::duration() const
{
    gint64 value = 0;
    if (gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &value) && value > 0)
        return double(value) / GST_SECOND;
    return 0;
}

// Positions are stream time (what the sinks report): 0 at the start of the file, whatever
// the timestamps of its first frames are.
double FilterGraphImpl::currentPosition()
{
    if (m_state != FilterState::Running && m_positionFromFrame) {
        m_positionFromFrame = false;
        // Paused from running: the position is the start of the frame on screen, so that steps
        // count from it and a capture gives it.
        if (const std::optional<double> shown = pausedFramePosition()) {
            m_cuedPosition = *shown;
            m_lastPosition = *shown;
        }
    }
    if (m_state != FilterState::Running && m_cuedPosition) {
        // Stopped or paused where a seek put it: exactly there (the sinks' reports differ by
        // the nanoseconds the file's timestamps were rounded to, and an audio sink that has
        // not prerolled yet may still report where it was).
        return *m_cuedPosition;
    }
    if (seekInFlight()) {
        // The pipeline is flushing for a seek; it will be there soon.
        return *m_seekTarget;
    }
    m_seekTarget.reset();
    // The picture's time where there is a picture: that is what steps count from. (Seeks in
    // quick succession overlap; an audio sink started afresh for the later one reported for
    // a moment the time since the pipeline's first start, and the pipeline passes on the
    // largest of its sinks' reports.)
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    GstElement* reporter = renderer ? renderer->element() : m_pipeline.get();
    gint64 value = 0;
    if (gst_element_query_position(reporter, GST_FORMAT_TIME, &value) && value >= 0)
        m_lastPosition = double(value) / GST_SECOND;
    return m_lastPosition;
}

std::optional<double> FilterGraphImpl::pausedFramePosition()
{
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    if (!renderer || seekInFlight())
        return std::nullopt; // no picture, or a seek on its way decides the position
    return renderer->prerolledFrameStart(PauseCueTimeout);
}

// Where the sound-server stream keeps the pipeline's time (sound alone), a stream that has
// played and is flushed by a seek sometimes came back with its clock stopped (pulsesink 1.22 on
// libpulse 16.1: a clock reading of thousands of hours after the flush), and the position with
// it, for good. Starting the stream afresh (the sink through READY) before the flush never did,
// and costs little heard there, as the clock waits for the new stream. With a picture the
// system clock keeps time and the stream is not restarted (see chooseClock).
//
// Only a pipeline at rest is touched: while it is still on its way back to running from the
// last seek, the output's stream is the one started for that seek and has not played; and a
// sink set back while its bin changed state asynchronously left that bin paused for good, with
// the pipeline waiting for it (seen in quick rate changes: the position stood still).
bool FilterGraphImpl::seekInFlight() const
{
    return m_seekTarget && m_bus->asyncDoneCount() == m_seekMark;
}

bool FilterGraphImpl::pipelineAtRest() const
{
    if (seekInFlight())
        return false;
    return gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0) != GST_STATE_CHANGE_ASYNC;
}

void FilterGraphImpl::restartAudioOutputs()
{
    for (const auto& filter : m_filters)
        if (auto* audio = dynamic_cast<AudioRenderer*>(filter.get()); audio && audio->hasLinkedPad())
            audio->restartOutput();
    m_audioMayHavePlayed = m_state == FilterState::Running;
    m_audioStartedAfresh = std::chrono::steady_clock::now();
}

bool FilterGraphImpl::audioStreamWaitedLong() const
{
    if (m_audioMayHavePlayed || m_state == FilterState::Running ||
        std::chrono::steady_clock::now() - m_audioStartedAfresh < UnplayedStreamWait ||
        GST_STATE(m_pipeline.get()) != GST_STATE_PAUSED || !pipelineAtRest())
        return false;
    for (const auto& filter : m_filters)
        if (auto* audio = dynamic_cast<AudioRenderer*>(filter.get());
            audio && audio->hasLinkedPad() && !audio->isSilent())
            return true;
    return false;
}

HResult FilterGraphImpl::seekPipeline(double seconds, double rate)
{
    m_bus->rearmErrorReport();
    const int mark = m_bus->asyncDoneCount();
    if (m_soundKeepsTime && m_audioMayHavePlayed && GST_STATE(m_pipeline.get()) >= GST_STATE_PAUSED &&
        pipelineAtRest())
        restartAudioOutputs();
    // A cached frame on show gives way to the frame this seek cues, and to nothing older.
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    if (renderer)
        renderer->releaseOnFlush();
    // ACCURATE: the frame that contains the position, not the keyframe before it. Inside a
    // loop's range, a segment seek that ends where the loop jumps back (SegmentLoop); else the
    // stop is set to none (a stop left unset is the last seek's, and a start past it fails).
    const gint64 start = toNanoseconds(seconds);
    GstEvent* seek = nullptr;
    {
        std::lock_guard lock(m_loop->mutex);
        placeLoop();
        const gint64 stop = m_loop->stopFor(start);
        const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE |
                                        (stop >= 0 ? GST_SEEK_FLAG_SEGMENT : GST_SEEK_FLAG_NONE));
        seek = gst_event_new_seek(rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, start, GST_SEEK_TYPE_SET,
                                  stop >= 0 ? stop : GST_CLOCK_TIME_NONE);
        // Noted before it is sent: a segment of an older seek that ends meanwhile is not this one's.
        m_loop->seqnum = gst_event_get_seqnum(seek);
        m_loop->rate = rate;
        m_loop->armedStart = start;
        m_loop->armedStop = stop;
        m_loop->armedResume = stop >= 0 ? m_loop->resume : -1;
        m_loop->armedWithoutFlush = false;
    }
    m_loopUnsynced = false;
    if (!gst_element_send_event(m_pipeline.get(), seek)) {
        if (renderer)
            renderer->releaseCachedFrame();
        return E_FAIL;
    }
    m_cueDeferred = false;
    m_audioBehind = false;
    m_soundQueued = pipelineRuns(); // flushed; a running pipeline queues sound again at once
    m_positionFromFrame = false;
    m_seekTarget = seconds;
    m_seekMark = mark;
    m_lastPosition = seconds;
    m_cuedPosition.reset();
    if (m_state != FilterState::Running) {
        m_cuedPosition = seconds;
        prefetchBehind(seconds);
    }
    return S_OK;
}

void FilterGraphImpl::prefetchBehind(double seconds)
{
    if (VideoRendererImpl* renderer = firstVideoRenderer(true))
        renderer->prefetchBehind(seconds);
}

// Paused or stopped with the pipeline cued on the frame before: decoding on to the frame at
// `seconds` costs a decode per frame passed, where a seek decodes again from the keyframe.
bool FilterGraphImpl::stepTo(double seconds)
{
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    const double length = duration();
    if (!renderer || m_rate <= 0 || length <= 0 || seconds > length - StepEndMargin ||
        GST_STATE(m_pipeline.get()) != GST_STATE_PAUSED || seekInFlight())
        return false;
    // The pipeline's segment ends at a loop's end: a frame beyond it never comes that way.
    if (const gint64 stop = armedLoopStop(); stop >= 0 && toNanoseconds(seconds) >= stop)
        return false;
    if (!renderer->stepForward(seconds, StepAhead))
        return false;
    m_cueDeferred = false;
    m_positionFromFrame = false;
    m_cuedPosition = seconds;
    m_lastPosition = seconds;
    // The sound stays where the pipeline was cued: running again starts both from here.
    m_audioBehind = hasLinkedAudio();
    prefetchBehind(seconds);
    return true;
}

bool FilterGraphImpl::hasLinkedAudio() const
{
    for (const auto& filter : m_filters)
        if (auto* audio = dynamic_cast<AudioRenderer*>(filter.get()); audio && audio->hasLinkedPad())
            return true;
    return false;
}

HResult FilterGraphImpl::seek(double seconds)
{
    const double length = duration();
    seconds = std::max(0.0, length > 0 ? std::min(seconds, length) : seconds);
    if (m_state != FilterState::Running && m_cuedPosition == seconds)
        return S_OK;
    // Stopped or paused on a frame the renderer still has (a step back, mostly): show it now
    // and leave the pipeline where it is until something needs it here.
    if (m_state != FilterState::Running && GST_STATE(m_pipeline.get()) >= GST_STATE_PAUSED)
        if (VideoRendererImpl* renderer = firstVideoRenderer(true);
            renderer && renderer->showCachedFrame(seconds)) {
            m_cueDeferred = true;
            m_positionFromFrame = false;
            m_cuedPosition = seconds;
            m_lastPosition = seconds;
            prefetchBehind(seconds);
            return S_OK;
        }
    if (m_state != FilterState::Running && stepTo(seconds))
        return S_OK;
    return seekPipeline(seconds, m_rate);
}

HResult FilterGraphImpl::syncPipeline(bool withSound)
{
    const bool behind = m_cueDeferred || (withSound && m_audioBehind);
    return behind && m_cuedPosition ? seekPipeline(*m_cuedPosition, m_rate) : S_OK;
}

HResult FilterGraphImpl::setRate(double rate)
{
    if (!(rate > 0) || !std::isfinite(rate))
        return E_INVALIDARG;
    if (rate == m_rate)
        return S_OK;
    // Right after opening, the first frame may still be on its way (nothing waits for it any
    // more): a rate set then would be kept but never reach the pipeline, so wait for it here
    // (bounded) when the pipeline is built but not yet paused.
    if (GST_STATE(m_pipeline.get()) < GST_STATE_PAUSED &&
        GST_STATE_PENDING(m_pipeline.get()) != GST_STATE_VOID_PENDING)
        gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 3 * GST_SECOND);
    if (GST_STATE(m_pipeline.get()) < GST_STATE_PAUSED) {
        m_rate = rate; // nothing plays yet: the first seek or run takes it
        return S_OK;
    }
    const double position = currentPosition();
    // A seek to where the graph is keeps the position; the pipeline applies the rate to
    // every stream together, and scaletempo keeps the pitch. The rate counts as set only
    // once the pipeline took it, so that asking again retries.
    const HResult hr = seekPipeline(position, rate);
    if (succeeded(hr))
        m_rate = rate;
    return hr;
}

double FilterGraphImpl::frameRate() const
{
    const VideoRendererImpl* renderer = firstVideoRenderer(true);
    return renderer ? renderer->frameRate() : 0.0;
}

std::optional<qint64> FilterGraphImpl::shownFrameNumber() const
{
    const VideoRendererImpl* renderer = firstVideoRenderer(true);
    return renderer ? renderer->shownFrameNumber() : std::nullopt;
}

double FilterGraphImpl::firstFrameTime() const
{
    const VideoRendererImpl* renderer = firstVideoRenderer(true);
    return renderer ? renderer->firstFrameStart() : 0.0;
}

std::optional<double> FilterGraphImpl::shownFrameTime() const
{
    const VideoRendererImpl* renderer = firstVideoRenderer(true);
    return renderer ? renderer->shownFrameStart() : std::nullopt;
}

// While running, a change the pipeline's segment does not follow yet is made at once: a
// flushing seek to the position, in the new range's segment. (The segment queued by a jump back
// is of the old range too.) Otherwise the next run makes it, if it is needed then.
void FilterGraphImpl::setLoop(const LoopRange& range, bool jumpIfPast)
{
    m_loopRange = range;
    bool follows = false;
    gint64 start = -1;
    gint64 stop = -1;
    {
        std::lock_guard lock(m_loop->mutex);
        placeLoop();
        start = m_loop->start;
        stop = m_loop->stop;
        follows = !m_loop->armedWithoutFlush || (m_loop->armedStart == start && m_loop->armedStop == stop);
    }
    if (m_state != FilterState::Running) {
        m_loopUnsynced = true;
        return;
    }
    const double position = currentPosition();
    if (jumpIfPast && stop >= 0 && toNanoseconds(position) >= stop)
        seekPipeline(double(start) / GST_SECOND, m_rate);
    else if (!follows || loopNeedsSeek(position))
        seekPipeline(position, m_rate);
}

// The frame rate may come a little after the file opened (with the decoded stream's caps): the
// loop's end is placed again before each seek.
void FilterGraphImpl::placeLoop()
{
    m_loop->start = m_loop->stop = m_loop->resume = -1;
    if (!m_loopRange.isActive())
        return;
    const auto [stop, resume] = loopStopFor(m_loopRange.end, frameRate());
    const gint64 start = toNanoseconds(m_loopRange.start);
    // Both in one frame: nothing is left to loop over.
    if (start >= stop)
        return;
    m_loop->start = start;
    m_loop->stop = stop;
    m_loop->resume = resume;
}

int FilterGraphImpl::loopWraps() const
{
    std::lock_guard lock(m_loop->mutex);
    return m_loop->wraps;
}

gint64 FilterGraphImpl::armedLoopStop() const
{
    std::lock_guard lock(m_loop->mutex);
    return m_loop->armedStop;
}

bool FilterGraphImpl::loopNeedsSeek(double seconds) const
{
    std::lock_guard lock(m_loop->mutex);
    return m_loop->stopFor(toNanoseconds(seconds)) != m_loop->armedStop;
}

// On the streaming thread whose segment ended, at once: the frames and the sound still queued
// ahead of the sinks give the seek its time, a few frames at the most (less at a fast rate).
// Without a flush the sinks go on in the same running time: start's frame comes right after the
// last one before end's, and the sound stream plays on. The lock is held while seeking, so that
// a flushing seek of the UI thread comes after this one; a seek without a flush does not wait
// for anything here.
void SegmentLoop::segmentDone(guint32 doneSeqnum)
{
    std::lock_guard lock(mutex);
    if (!pipeline || doneSeqnum != seqnum || armedStop < 0)
        return; // a segment an older seek asked for, or one that plays to the file's end
    gint64 from = armedResume;
    gint64 to = -1;
    const bool wrap = active() && armedStop >= stop;
    if (wrap) {
        from = start;
        to = stop;
    } else if (active()) {
        to = stop; // the end moved on: on to it
    }
    const auto flags =
        GstSeekFlags(GST_SEEK_FLAG_ACCURATE | (to >= 0 ? GST_SEEK_FLAG_SEGMENT : GST_SEEK_FLAG_NONE));
    GstEvent* seek = gst_event_new_seek(rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, from,
                                        GST_SEEK_TYPE_SET, to >= 0 ? to : GST_CLOCK_TIME_NONE);
    seqnum = gst_event_get_seqnum(seek);
    armedStart = from;
    armedStop = to;
    armedResume = to >= 0 ? resume : -1;
    armedWithoutFlush = true;
    if (gst_element_send_event(pipeline, seek)) {
        if (wrap)
            ++wraps;
    } else {
        GST_WARNING_OBJECT(pipeline, "the seek at the end of a loop's segment failed");
    }
}

HResult FilterGraphImpl::setVolume(long volume)
{
    if (volume < -10000 || volume > 0)
        return E_INVALIDARG;
    m_volume = volume;
    applyVolume();
    return S_OK;
}

void FilterGraphImpl::onBusRequest(GraphBus::Request request)
{
    switch (request) {
    case GraphBus::Request::DumpGraph:
#ifndef NDEBUG
        // Written only when GST_DEBUG_DUMP_DOT_DIR is set, as gst-play does on error.
        GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(GST_BIN(m_pipeline.get()), GST_DEBUG_GRAPH_SHOW_ALL,
                                          "kinovue-error");
#endif
        break;
    case GraphBus::Request::ClockLost:
        // The clock's provider (an audio sink) left: choose a new clock by pausing and running.
        if (pipelineRuns()) {
            gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
            gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
        }
        break;
    case GraphBus::Request::AudioLost:
        recoverAudio();
        m_bus->audioLossHandled();
        break;
    case GraphBus::Request::Notify:
    case GraphBus::Request::CoverArt:
    case GraphBus::Request::Chapters:
        break;
    }
}

void FilterGraphImpl::recoverAudio()
{
    const double position = currentPosition();
    // The failed sink is taken out and the new output joins the pipeline in the state it is
    // in; the flushing seek then restarts the streams that stopped with the old one.
    bool replaced = false;
    for (const auto& filter : m_filters)
        if (auto* audio = dynamic_cast<AudioRenderer*>(filter.get()); audio && audio->hasLinkedPad())
            replaced = audio->reopenOutput() || replaced;
    if (!replaced)
        return;
    applyVolume();
    // The failed sink left the pipeline's last state change marked failed, and a failed
    // pipeline ignores its sinks' prerolls: setting the state it is in clears the mark.
    gst_element_set_state(m_pipeline.get(), pipelineRuns() ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    seekPipeline(position, m_rate);
}

} // namespace media
