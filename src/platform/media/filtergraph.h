#pragma once

#include "platform/media/filter.h"
#include "platform/media/hresult.h"
#include "platform/media/player.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace media {

class FilterGraphImpl;
class VideoWindow;

enum class FilterState
{
    Stopped,
    Paused,
    Running
};

// A queued graph event: EC_COMPLETE, or EC_ERRORABORT with the failure code as `param`.
struct GraphEvent
{
    long code = 0;
    qintptr param = 0;
};

// The filter graph: builds the graph from filters and files, runs it, reports its events and
// position, sets its volume and rate, and places the first video renderer's window. Every
// member runs on the UI thread. Blocking calls (renderFile, getCurrentImage) wait a bounded
// time.
class FilterGraph
{
public:
    static std::shared_ptr<FilterGraph> create();
    FilterGraph();
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    HResult addFilter(const std::shared_ptr<Filter>& filter, const QString& name);
    HResult removeFilter(const std::shared_ptr<Filter>& filter);
    // Stops the graph, breaks every connection and removes every filter, newest first.
    void clear();
    // A snapshot of the filters in the graph, most recently added first.
    std::vector<std::shared_ptr<Filter>> enumFilters() const;
    std::shared_ptr<Filter> findFilterByName(const QString& name) const;
    // Renders a local path or a URL: adds a source filter, connects its video stream to the
    // first free video renderer already in the graph (decoders inserted) and its first audio
    // stream to a new default audio renderer. S_OK when every stream found a renderer,
    // VFW_S_PARTIAL_RENDER when some did, a failure code when none did (the graph is then
    // left as it was before the call).
    HResult renderFile(const QString& path);
    // Connects an output pin to an input pin, inserting converters and decoders as needed.
    HResult connect(const std::shared_ptr<Pin>& output, const std::shared_ptr<Pin>& input);

    HResult run();
    HResult pause();
    HResult stop();
    // Cues the frame at the current position and shows it while the graph stays stopped.
    // Does not wait for it: S_FALSE while it is on its way (the window shows it when it
    // comes; getCurrentImage waits for it, bounded).
    HResult stopWhenReady();
    FilterState state() const;

    // Events are queued by the graph; a QEvent of the given type is posted to the target
    // whenever the queue goes from empty to non-empty.
    void setNotifyWindow(QObject* target, int eventType);
    // Takes the next queued event; nothing when the queue stays empty for timeoutMs.
    std::optional<GraphEvent> getEvent(int timeoutMs);
    // The encoded picture the rendered file's tags carry for it (its cover), when it changed
    // since the last take; the notify target is woken when it does. Forgotten by clear().
    std::optional<QByteArray> takeCoverArt();
    // The chapters of the table of contents the rendered file's elements report (Matroska's),
    // when it changed since the last take; untidy (see tidyChapters in chapters_p.h). The
    // notify target is woken when it does. Forgotten by clear().
    std::optional<std::vector<Chapter>> takeChapters();

    // Seconds of stream time; the duration is 0 while unknown.
    double duration() const;
    double currentPosition();
    // Shows the frame that contains `seconds` (clamped to the file). While not running, the
    // quickest way that gets there exactly: the renderer's cache of recent frames, a step of the
    // video sink for a short way forward, else an accurate seek of the pipeline.
    HResult seek(double seconds);
    double rate() const;
    HResult setRate(double rate);

    // The connected video stream's nominal frames per second; 0 when unknown or variable, or
    // without a picture.
    double frameRate() const;
    // The stream time (seconds) the frame on screen starts at; nothing without one.
    std::optional<double> shownFrameTime() const;
    // The stream time (seconds) the picture's first frame starts at; 0 until known.
    double firstFrameTime() const;
    // The number of the frame on screen from the first at the nominal rate; nothing without.
    std::optional<qint64> shownFrameNumber() const;
    // The A–B repeat (see Player::setLoopStart): while the range is active, playback that reaches
    // the start of end's frame goes on at start without a flush, so the last frame shown before
    // is the one before end's, the sound follows the picture and nothing is heard twice or lost.
    // A position at or past that frame plays on to the file's end; with `jumpIfPast`, running
    // there jumps to start at once (the end was put at the frame playing). Applies at once while
    // running; otherwise when the graph runs next.
    void setLoop(const LoopRange& range, bool jumpIfPast = false);
    // For tests: the jumps back to the loop's start made so far.
    int loopWraps() const;

    // Hundredths of a decibel, -10000 (silence) .. 0.
    long volume() const;
    HResult setVolume(long volume);

    // Milliseconds by which the sound, or the subtitles, come after the picture (negative:
    // before it). Applied at once, position and picture kept; the sound moves only where there
    // is a picture to keep time with.
    int audioDelay() const;
    HResult setAudioDelay(int milliseconds);
    int subtitleDelay() const;
    HResult setSubtitleDelay(int milliseconds);

    // The frames dropped for being late since the file was rendered (see GraphBus).
    quint64 framesDroppedLate() const;

    // The connected video renderer's native size (square pixels); 0 x 0 without one.
    QSize videoSize() const;
    // The connected video renderer's current image (see VideoRenderer::getCurrentImage);
    // E_NOINTERFACE without one.
    HResult getCurrentImage(long* size, unsigned char* buffer);

    // The window of the first video renderer in the graph, connected or not; nullptr without one.
    VideoWindow* videoWindow() const;

    // The rendered file's audio tracks, then its subtitle tracks and the subtitle files added,
    // in stream order. Subtitles show over the picture of the video renderer's window.
    std::vector<TrackInfo> tracks() const;
    // Chooses the index-th track of a kind (counted among the tracks of that kind). For
    // subtitles -1 shows none. The choice applies at once, position and state kept.
    HResult selectTrack(TrackKind kind, int index);
    // Reads a subtitle file into the graph as one more subtitle track. Until a track is chosen,
    // the file's default subtitle stream shows, or else its first, or else the first file added.
    HResult addSubtitleFile(const QString& path);

private:
    std::unique_ptr<FilterGraphImpl> d;
};

} // namespace media
