#pragma once

#include "platform/media/mediaerror.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace media {

class FilterGraph;
class VideoRenderer;

// Where the player is. Closed: nothing was opened since the start or the last close(). Empty:
// the last file was cleared away or could not be opened; nothing plays. Opening: open() is
// building the pipeline. Then the file is Stopped (the first frame on show), Paused or Playing.
enum class PlayerState
{
    Closed,
    Empty,
    Opening,
    Stopped,
    Paused,
    Playing
};

// An audio or subtitle track of the opened file, or a subtitle file read beside it.
enum class TrackKind
{
    Audio,
    Subtitle
};

struct TrackInfo
{
    TrackKind kind = TrackKind::Audio;
    QString language; // as tagged in the file (e.g. "ja"); empty when not tagged
    QString title;    // empty when not tagged
    QString file;     // the subtitle file's path; empty for the file's own tracks
    bool selected = false;
};

// For tests and measurements: how full the picture's cache of recent frames is.
struct FrameCacheStats
{
    int frames = 0;
    qint64 bytes = 0;
    int maxFrames = 0;
    qint64 maxBytes = 0;
    // Frames put in so far: cued by the pipeline (seeks, steps, pauses), and decoded in the
    // background before the frame on screen.
    int cued = 0;
    int prefetched = 0;
    bool prefetching = false; // background decoding in hand
};

// A chapter of the file's table of contents (Matroska and MP4 chapters), in seconds of stream
// time. `title` is empty when the file names none.
struct Chapter
{
    double start = 0.0;
    double end = 0.0;
    QString title;
};

// The A–B repeat's two points, in seconds of stream time; a point not set is negative. Playback
// loops while both are set and start < end.
struct LoopRange
{
    double start = -1.0;
    double end = -1.0;
    bool hasStart() const { return start >= 0.0; }
    bool hasEnd() const { return end >= 0.0; }
    bool isActive() const { return hasStart() && hasEnd() && start < end; }
};

// The position a frame step of `step` seconds from `position` asks for. The decimal steps
// the keys give (a third, a sixth, a fifteenth, a thirtieth of a second, each a hair short) would
// land just before the next 1/30 s boundary when taken from one, and show the same frame again:
// a target within a microsecond below a 1/30 s boundary is moved onto it.
double frameStepTarget(double position, double step);

// The player of the main window: one file at a time, its transport, position, frame steps,
// volume, rate, tracks, and the widget its picture is painted in. Every member runs on the UI
// thread; what the pipeline reports arrives as posted events and leaves as the signals below.
// Blocking calls (open, and seeks while not playing) wait a bounded time.
class Player : public QObject
{
    Q_OBJECT
public:
    explicit Player(QObject* parent = nullptr);
    ~Player() override;

    // Clears the current file and opens `path` (a local path or a URL), its picture shown in
    // `panel`, letterboxed or stretched. The file is then Stopped on its first frame, with the
    // volume and rate set here applied. Subtitle files beside it are read with it. A file that
    // cannot be played leaves the player Empty and says why.
    Result<void> open(const QString& path, QWidget* panel, bool keepAspect);
    // Stops and empties: Empty.
    void clear();
    // Releases everything: Closed.
    void close();

    PlayerState state() const { return m_state; }
    // A file is open: Stopped, Paused or Playing.
    bool isOpen() const;
    bool isPlaying() const { return m_state == PlayerState::Playing; }
    bool isPaused() const { return m_state == PlayerState::Paused; }

    // Transport of an open file; play() is false when there is none.
    bool play();
    void pause();
    // Stops, rewinds to the start and shows the first frame.
    void stop();

    // The file of the last open(), also when it failed.
    QString path() const { return m_path; }
    // Seconds; 0 while no file is open.
    double duration() const;
    double position() const;
    // Shows the frame that contains `seconds` (clamped to the file), paused or playing as before.
    void seek(double seconds);
    // A frame step: moves `seconds` of media time from the frame on show (frameStepTarget).
    void step(double seconds);
    // The picture's size with square pixels; 0 x 0 without a picture.
    QSize videoSize() const;
    // The open file shows a picture (a sound-only file does not).
    bool hasPicture() const;

    // Hundredths of a decibel, -10000 (silent) .. 0 (full), and the rate (1.0 normal). They hold
    // across files: set before open, they apply when a file opens.
    long volume() const { return m_volume; }
    void setVolume(long volume);
    double rate() const { return m_rate; }
    void setRate(double rate);

    // The picture: letterboxed or stretched, its size in the panel, full screen.
    void setKeepAspect(bool keep);
    void setVideoRect(int width, int height);
    bool isFullScreen() const;
    void setFullScreen(bool on);
    // The widget the picture is painted in (a child of the panel, or a top-level window in full
    // screen); nullptr while Closed.
    QWidget* videoWidget() const;
    // The rectangle of the picture within videoWidget().
    QRect pictureRect() const;
    // The picture the open file carries for its sound (an album cover, from its tags), at its
    // own size; null when it has none (or it is broken or too large) and while no file is open.
    // It comes a little after open (coverArtChanged). A file without a picture of its own shows
    // it in the picture's place, scaled to fit in its own proportions.
    QImage coverArt() const { return m_coverArt; }

    // Audio and subtitle tracks: the file's own, then the subtitle files found beside it. A
    // choice holds until the next file opens; for subtitles -1 shows none.
    std::vector<TrackInfo> tracks() const;
    bool selectTrack(TrackKind kind, int index);

    // --- Frames ---
    // Frames per second of the picture's stream (its nominal rate); 0 when unknown or without
    // a picture. Frame n starts at n / frameRate() from the stream's start.
    double frameRate() const;
    // The start of the frame on screen, in seconds of stream time; position() when no frame is
    // known.
    double shownFrameTime() const;
    // The start of the picture's first frame, frame 0, in the seconds seeks take: not always 0
    // (Matroska made with AAC sound starts its picture 21 ms late). 0 until known.
    double firstFrameTime() const;
    // The number of the frame on screen, frame 0 being the first, at frameRate(); nothing
    // without a rate or a frame.
    std::optional<qint64> shownFrameNumber() const;

    // --- A–B repeat (player_loop.cpp) ---
    // While both points are set and start < end, playback that reaches end goes on at start:
    // the last frame shown before the jump is the one before end, the first after it start's,
    // at every rate. Steps and seeks outside the range are allowed; the loop takes hold again
    // once the position is inside it. open() and close() clear both points.
    void setLoopStart(double seconds);
    void setLoopEnd(double seconds);
    void clearLoop();
    LoopRange loopRange() const { return m_loop; }

    // --- Chapters (player_chapters.cpp) ---
    // The open file's chapters, sorted by start; empty without any (or while none is open).
    // They may come a little after open (chaptersChanged).
    std::vector<Chapter> chapters() const { return m_chapters; }

    // --- Sync (player_sync.cpp) ---
    // Milliseconds by which the sound, or the subtitles, come later than the picture (negative:
    // earlier). Applied at once while playing and paused; held across files like the volume.
    int audioDelay() const { return m_audioDelayMs; }
    void setAudioDelay(int milliseconds);
    int subtitleDelay() const { return m_subtitleDelayMs; }
    void setSubtitleDelay(int milliseconds);

    // For tests and measurements.
    FrameCacheStats frameCacheStats() const;
    // How playback kept pace since the file opened: the frames painted (each counted once) and
    // the frames dropped because they came too late to be shown (skipped by the decoder, the
    // converter or the sink; not decoded or not converted, most of them).
    struct PaceCounts
    {
        int framesPainted = 0;
        quint64 framesDropped = 0;
    };
    PaceCounts paceCounts() const;
    // Counts every pipeline built, so that a test can tell a new one from the one before.
    int pipelineGeneration() const { return m_generation; }
    // The current picture at its own size with square pixels, as a capture sees it; null when
    // there is none.
    QImage currentImage() const;

Q_SIGNALS:
    void stateChanged(media::PlayerState state);
    // The file played to its end.
    void ended();
    // The position was moved by seek() or step().
    void seeked();
    // The open file failed while playing (cut off, unreadable, a decoder's error): reported
    // once, and the player is then Empty. A sound server that went away is not the file
    // failing: the player moves to the new one and goes on.
    void errorOccurred(const media::Error& error);
    // The picture's size as shown (videoSize) became known or changed after open: a stream's
    // orientation or shape can reach the player a little after the file opened.
    void videoSizeChanged(QSize size);
    // coverArt() changed: the open file's cover came, or went with the file.
    void coverArtChanged();
    // loopRange() changed (a point set or cleared, or the file went).
    void loopRangeChanged();
    // chapters() changed: the file's table of contents came, or went with the file.
    void chaptersChanged();
    // audioDelay() or subtitleDelay() changed.
    void delaysChanged();

protected:
    bool event(QEvent* e) override;

private:
    void setState(PlayerState state);
    void takeGraphEvents();
    void setCoverArt(const QImage& image);
    // What belongs to the open file alone goes with it (clear()).
    void forgetLoop();
    // Hands the points to the graph and tells of the change; `endMoved`: the end was put at or
    // before the frame playing, which has then reached it.
    void applyLoop(bool endMoved);
    void forgetChapters();
    // Chapters: read from the file once it opened (MP4), taken from the graph's table of contents
    // whenever it reports one (Matroska); setChapters emits chaptersChanged when the list changed.
    void readChapters();
    void takeChapters();
    void setChapters(std::vector<Chapter> chapters);

    std::shared_ptr<FilterGraph> m_graph;
    std::shared_ptr<VideoRenderer> m_videoRenderer;
    QString m_path;
    PlayerState m_state = PlayerState::Closed;
    double m_duration = 0.0;
    long m_volume = 0;
    double m_rate = 1.0;
    int m_generation = 0;
    int m_framesPainted = 0;
    quintptr m_lastPainted = 0; // identity only: the sample the last paint showed
    QImage m_coverArt;

    // A–B repeat.
    LoopRange m_loop;
    // Chapters.
    std::vector<Chapter> m_chapters;
    // Sync.
    int m_audioDelayMs = 0;
    int m_subtitleDelayMs = 0;
};

} // namespace media
