#pragma once

#include "platform/media/filterbase_p.h"
#include "platform/media/filtergraph.h"
#include "platform/media/graphbus_p.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class QTimer;

namespace media {

class SourceFilter;
class AudioRenderer;
class VideoRendererImpl;
class VideoWindow;
class SubtitleSet;

// The A–B repeat as the pipeline plays it. Seeks into the range are segment seeks that stop at
// the start of end's frame; as such a segment ends, the streaming thread that ends it seeks
// back to start without a flush (the bus's segment-done handler), before the frames and the
// sound queued ahead of the sinks run out: the sinks go on in one running time, and nothing is
// flushed. Shared by the UI thread and that handler, under `mutex`; the UI thread never seeks
// while it holds it (a flushing seek waits for the streaming thread).
struct SegmentLoop
{
    std::mutex mutex;
    GstElement* pipeline = nullptr; // the graph's, which outlives the bus's handler
    // The range in stream time (ns): `stop` is the start of end's frame (a hair before it, so
    // that timestamps rounded by the container still leave that frame out); -1 when inactive.
    gint64 start = -1;
    gint64 stop = -1;
    // Where the file goes on from when a segment ends with the loop gone: end's frame.
    gint64 resume = -1;
    // The pipeline's newest seek: its sequence number, rate, and its segment's stop (-1: it
    // plays to the file's end) and where the file goes on after that stop.
    guint32 seqnum = GST_SEQNUM_INVALID;
    double rate = 1.0;
    gint64 armedStart = -1;
    gint64 armedStop = -1;
    gint64 armedResume = -1;
    // The newest seek was made at a segment's end: its segment is queued behind the playing one.
    bool armedWithoutFlush = false;
    // Jumps back to start made so far.
    int wraps = 0;

    // With `mutex` held.
    bool active() const { return start >= 0 && stop > start; }
    // The stop a seek to `position` (ns) takes: the loop's while it lies before it, else none.
    gint64 stopFor(gint64 position) const { return active() && position < stop ? stop : -1; }
    // Streaming thread: the segment of the seek `doneSeqnum` ended.
    void segmentDone(guint32 doneSeqnum);
};

// The filter graph on a GstPipeline. Filters are bins; a source filter's bin is in the
// pipeline from addFilter on, a renderer's only while its input is linked. "Stopped" is the
// pipeline paused (the frame at the current position stays shown). UI thread only.
class FilterGraphImpl final
{
public:
    explicit FilterGraphImpl(FilterGraph& owner);
    ~FilterGraphImpl();
    FilterGraphImpl(const FilterGraphImpl&) = delete;
    FilterGraphImpl& operator=(const FilterGraphImpl&) = delete;

    // The public object this is the workings of.
    FilterGraph& owner() const { return m_owner; }

    // What FilterGraph offers (filtergraph.cpp, graphbuild.cpp, graphcontrol.cpp, graphvideo.cpp).
    HResult addFilter(const std::shared_ptr<Filter>& filter, const QString& name);
    HResult removeFilter(const std::shared_ptr<Filter>& filter);
    std::vector<std::shared_ptr<Filter>> enumFilters() const;
    std::shared_ptr<Filter> findFilterByName(const QString& name) const;
    HResult connect(const std::shared_ptr<Pin>& output, const std::shared_ptr<Pin>& input);
    HResult renderFile(const QString& path);
    HResult run();
    HResult pause();
    HResult stop();
    HResult stopWhenReady();
    FilterState state() const { return m_state; }
    void setNotifyWindow(QObject* target, int eventType);
    std::optional<GraphEvent> getEvent(int timeoutMs);
    std::optional<QByteArray> takeCoverArt() { return m_bus->takeCoverArt(); }
    void forgetCoverArt() { m_bus->forgetCoverArt(); }
    std::optional<std::vector<Chapter>> takeChapters() { return m_bus->takeChapters(); }
    void forgetChapters() { m_bus->forgetChapters(); }
    quint64 framesDroppedLate() const { return m_bus->framesDroppedLate(); }
    double duration() const;
    double currentPosition();
    // The frame at `seconds`: from the cache, by a sink step, or by seekPipeline (FilterGraph::seek).
    HResult seek(double seconds);
    double rate() const { return m_rate; }
    HResult setRate(double rate);
    double frameRate() const;
    std::optional<double> shownFrameTime() const;
    double firstFrameTime() const;
    std::optional<qint64> shownFrameNumber() const;
    void setLoop(const LoopRange& range, bool jumpIfPast);
    // For tests: the jumps back to the loop's start so far.
    int loopWraps() const;
    long volume() const { return m_volume; }
    HResult setVolume(long volume);
    int audioDelay() const { return m_audioDelayMs; }
    HResult setAudioDelay(int milliseconds);
    int subtitleDelay() const { return m_subtitleDelayMs; }
    HResult setSubtitleDelay(int milliseconds);
    QSize videoSize() const;
    HResult getCurrentImage(long* size, unsigned char* buffer);
    VideoWindow* videoWindow() const;
    std::vector<TrackInfo> tracks() const;
    HResult selectTrack(TrackKind kind, int index);
    HResult addSubtitleFile(const QString& path);

    // For the video renderer, before it reads its current image: the pipeline cues the frame
    // at the position (the decoded one, not a cached stand-in) and it is waited for.
    void settleCue();

    // For pins and source filters.
    std::shared_ptr<Pin> peerPin(GstPad* pad) const;
    HResult disconnectPin(PinImpl& pin);
    // Opens `path` in a source filter that is in this graph: the source finds its streams
    // (bounded wait) and exposes them as pins. On failure the pipeline is as before.
    HResult openSource(SourceFilter& source, const QString& path);
    // Undoes openSource.
    void closeSource(SourceFilter& source);

private:
    FilterBase* baseOf(GstElement* element) const;
    HResult link(PinImpl& output, PinImpl& input);
    void unlink(GstPad* output, GstPad* input);
    void leavePipeline(FilterBase& filter);
    void removeAt(size_t index);
    HResult setPipelineState(GstState state);
    // An accurate flushing seek of the whole pipeline, at `rate`; a segment seek that stops at
    // the loop's end while `seconds` lies before it.
    HResult seekPipeline(double seconds, double rate);
    // Puts the loop's range in stream time into m_loop (its mutex held).
    void placeLoop();
    // The stop of the pipeline's segment (ns), -1 when it plays to the file's end.
    gint64 armedLoopStop() const;
    // The pipeline's segment does not stop where the loop wants it to for `seconds`.
    bool loopNeedsSeek(double seconds) const;
    // Makes the seek a cached frame stood in for, so that the pipeline is where the graph is;
    // `withSound`: also when only the sound is behind (after steps).
    HResult syncPipeline(bool withSound);
    // A step forward without a seek (see VideoRendererImpl::stepForward); false: seek instead.
    bool stepTo(double seconds);
    bool hasLinkedAudio() const;
    // Asks the video renderer to decode the frames before the one at `seconds` meanwhile.
    void prefetchBehind(double seconds);
    // Waits (bounded) until the pipeline has cued its frames after a seek or a state change.
    HResult waitForCue();
    void applyVolume();
    // Sets the audio renderers' delay: the one asked for with a picture, none without.
    void applyAudioDelay();
    // Picks the clock the next run keeps time by (see run).
    void chooseClock();
    // Running waits for the window to paint the first frame (see run): true when it waits.
    bool holdRunForFirstPaint();
    // The pipeline runs now, if the graph still does; a run on hold ends with it.
    void releaseRun();
    // The clock starts: the pipeline to playing.
    HResult startPipeline();
    void cancelRunHold();
    // The graph runs and its pipeline does (not on hold for the first paint).
    bool pipelineRuns() const { return m_state == FilterState::Running && !m_runHeld; }
    // A seek was asked for and the pipeline has not finished it (no ASYNC_DONE since).
    bool seekInFlight() const;
    // Whether the last seek has completed and no state change is on its way.
    bool pipelineAtRest() const;
    // Starts every audio output's sound-server stream afresh (see seek).
    void restartAudioOutputs();
    // A sound-server stream that never played has waited long enough to be started afresh
    // before the graph runs (see run).
    bool audioStreamWaitedLong() const;
    // The position inside the frame the video renderer shows, once a pause has cued it.
    std::optional<double> pausedFramePosition();
    // The first video renderer in the graph (optionally: that is connected), or nullptr.
    VideoRendererImpl* firstVideoRenderer(bool connectedOnly) const;
    VideoRendererImpl* freeVideoRenderer() const;
    void onBusRequest(GraphBus::Request request);
    // Puts a new output in place of audio renderers whose sound server went away and starts
    // the streams again where the graph is.
    void recoverAudio();
    HResult renderStreams(SourceFilter& source);
    // The audio outputs of the rendered file's source.
    std::vector<GstPad*> audioOutputs() const;

    // The source filter renderFile made, and the subtitles shown over its picture.
    std::weak_ptr<SourceFilter> m_renderedSource;
    std::shared_ptr<SubtitleSet> m_subtitles;

    FilterGraph& m_owner;
    gst::ElementPtr m_pipeline;
    std::unique_ptr<GraphBus> m_bus;
    // Shared with the bus's segment-done handler.
    std::shared_ptr<SegmentLoop> m_loop = std::make_shared<SegmentLoop>();
    LoopRange m_loopRange;                          // as set, in seconds
    std::vector<std::shared_ptr<Filter>> m_filters; // in the order they were added
    FilterState m_state = FilterState::Stopped;
    double m_rate = 1.0;
    long m_volume = 0;
    double m_lastPosition = 0;
    // The loop changed while the graph did not run: the next run seeks if the pipeline's
    // segment does not stop where the loop now wants it to.
    bool m_loopUnsynced = false;
    // The position of a seek not finished yet, with the pipeline's preroll count at that time.
    std::optional<double> m_seekTarget;
    int m_seekMark = 0;
    // The position whose frame is cued while not running, so that seeking there again (as
    // the player does after renderFile) costs nothing.
    std::optional<double> m_cuedPosition;
    // The frame at m_cuedPosition is shown from the video renderer's cache, and the pipeline
    // is still cued where it was before: the seek is made when something needs the pipeline
    // there (run, a rate change, the current image), or replaced by the next seek.
    bool m_cueDeferred = false;
    // Steps moved the picture on while the sound stayed cued where the pipeline was (or the
    // sound queued in the outputs was placed by an audio delay since changed).
    bool m_audioBehind = false;
    // The pipeline ran since its last flush: the audio outputs may hold sound already placed.
    bool m_soundQueued = false;
    int m_audioDelayMs = 0;
    int m_subtitleDelayMs = 0;
    // Set when running pauses: the position is then taken from the frame the pause leaves on
    // screen (see currentPosition).
    bool m_positionFromFrame = false;
    // The sound-server stream's clock keeps the pipeline's time: there is no picture.
    bool m_soundKeepsTime = false;
    // An audio output may have played since its stream was last started afresh.
    bool m_audioMayHavePlayed = false;
    // When the audio outputs' streams were last started afresh (or the file opened).
    std::chrono::steady_clock::time_point m_audioStartedAfresh = std::chrono::steady_clock::now();
    // The pipeline's state before openSource started a source, to go back to on failure.
    GstState m_stateBeforeOpen = GST_STATE_NULL;
    // Running, with the pipeline still paused until the window paints the first frame; the
    // timer bounds that, and its connections to the window go with it.
    bool m_runHeld = false;
    std::unique_ptr<QTimer> m_runHold;
    std::vector<QMetaObject::Connection> m_runHoldConnections; // the window's, while on hold
};

} // namespace media
