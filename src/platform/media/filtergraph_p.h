#pragma once

#include "platform/media/filterbase_p.h"
#include "platform/media/filtergraph.h"
#include "platform/media/graphbus_p.h"

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace media {

class SourceFilter;
class AudioRenderer;
class VideoRendererImpl;
class VideoWindow;
class SubtitleSet;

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
    quint64 framesDroppedLate() const { return m_bus->framesDroppedLate(); }
    double duration() const;
    double currentPosition();
    // The frame at `seconds`: from the cache, by a sink step, or by seekPipeline (FilterGraph::seek).
    HResult seek(double seconds);
    double rate() const { return m_rate; }
    HResult setRate(double rate);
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
    // An accurate flushing seek of the whole pipeline, at `rate`.
    HResult seekPipeline(double seconds, double rate);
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
    std::vector<std::shared_ptr<Filter>> m_filters; // in the order they were added
    FilterState m_state = FilterState::Stopped;
    double m_rate = 1.0;
    long m_volume = 0;
    double m_lastPosition = 0;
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
