#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace media {
class Filter;
class FilterGraph;
class VideoRenderer;
class VideoWindow;
enum class TrackKind;
struct TrackInfo;
} // namespace media

// The one media graph of the main window and what goes with it: the file it plays, its duration,
// its video renderer and whether it runs. Every transport command goes through here; the window
// only shows the results. Lives on the UI thread: the graph's events arrive as posted events.
class PlayerSession : public QObject
{
    Q_OBJECT
public:
    explicit PlayerSession(QObject* parent = nullptr);
    ~PlayerSession() override;

    // Tears down the current graph and builds a new one for `path`, its picture shown in `panel`.
    // False when the file cannot be played; the half-built graph then stays until the next open
    // or close (nothing plays in it).
    bool open(const QString& path, QWidget* panel, bool keepAspect);
    // Stops and empties the graph; the graph object stays until close() or the next open.
    void clear();
    // Releases the graph and its filters.
    void close();

    // Transport. play() is false where there is nothing to play.
    bool play();
    void pause();
    // Stops, rewinds to the start and shows the first frame.
    void stop();
    bool isPlaying() const { return m_playing; }

    // A graph exists (opened, or left half-built by a failed open).
    bool hasGraph() const { return m_graph != nullptr; }
    // The current graph holds a file that opened.
    bool isOpen() const { return m_open; }
    // The graph shows a picture: transport and steps act only then.
    bool hasVideo() const { return m_graph && m_videoRenderer; }

    // The file of the current graph (the last one asked for, also when it failed).
    QString path() const { return m_path; }
    // In seconds; 0 before a file opened.
    double duration() const { return m_duration; }
    double position() const;
    void seek(double seconds);
    QSize videoSize() const;

    // Volume in hundredths of a decibel (0 full, -10000 silent) and rate (1.0 normal): applied to
    // an opened file only.
    void setVolume(long volume);
    void setRate(double rate);

    // The picture: letterboxed or stretched, its place in the panel, full screen.
    void setKeepAspect(bool keep);
    void setVideoRect(int width, int height);
    bool isFullScreen() const;
    void setFullScreen(bool on);

    // Audio and subtitle tracks: the file's own, then the subtitle files found beside it (read
    // when the file opens). A choice holds until the next file opens.
    std::vector<media::TrackInfo> tracks() const;
    bool selectTrack(media::TrackKind kind, int index);

    // For tests and measurements: the graph and its renderer as they are.
    const std::shared_ptr<media::FilterGraph>& graph() const { return m_graph; }
    const std::shared_ptr<media::VideoRenderer>& videoRenderer() const { return m_videoRenderer; }

Q_SIGNALS:
    // The file played to its end.
    void ended();

protected:
    bool event(QEvent* e) override;

private:
    void takeGraphEvents();
    // The picture's window while the graph shows a picture.
    media::VideoWindow* videoWindow() const;
    static void placeVideoWindow(media::VideoWindow* window, QWidget* panel);

    std::shared_ptr<media::FilterGraph> m_graph;
    std::shared_ptr<media::VideoRenderer> m_videoRenderer;
    std::shared_ptr<media::Filter> m_audioRenderer;
    QString m_path;
    double m_duration = 0.0;
    bool m_open = false;
    bool m_playing = false;

    // --- Desktop integration: what the screen saver and the desktop's media controls follow ---
public:
    // The opened file shows a picture (a sound-only file does not).
    bool hasPicture() const { return m_hasPicture; }
    // Paused by pause(), as opposed to stopped or never started.
    bool isPaused() const { return m_paused; }

Q_SIGNALS:
    // Playing, paused, stopped, or the file changed (opened, cleared, closed).
    void stateChanged();
    // The position was moved by seek().
    void seeked();

private:
    bool m_hasPicture = false;
    bool m_paused = false;
};
