#pragma once

#include "platform/media/gst_p.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

// What a stream's events say about it: language and title tags, and whether the file marks it
// as the one to show by default. Written by the stream's streaming thread, read on the UI thread.
class StreamDetails
{
public:
    // Streaming thread: takes what it needs from a downstream event.
    void noteEvent(GstEvent* event);
    QString language() const;
    QString title() const;
    bool isDefault() const;

private:
    mutable std::mutex m_mutex;
    QString m_language;
    QString m_title;
    bool m_default = false;
};

// Wakes the window that paints subtitles when a cue arrives after its frame was painted (a
// pause or a seek while paused). Any thread; the target is set and cleared on the UI thread.
class SubtitleWaker
{
public:
    static QEvent::Type eventType();
    void setTarget(QObject* target);
    void wake();

private:
    std::mutex m_mutex;
    QObject* m_target = nullptr;
};

// The cues of one subtitle stream or file: text with the stream time it shows for. Cues come
// as the demuxer reaches them (a stream) or all at once (a file); cues seen again after a seek
// are not doubled.
class SubtitleTrack
{
public:
    struct Cue
    {
        gint64 start = 0; // stream time, ns
        gint64 end = 0;
        QString text;
    };

    explicit SubtitleTrack(QString file = {}) : m_file(std::move(file)) {}

    // A subtitle file given on its own; empty for a stream of the media file.
    const QString& file() const { return m_file; }
    StreamDetails& details() { return m_details; }
    const StreamDetails& details() const { return m_details; }

    // Any thread. False when the cue was there already.
    bool add(gint64 start, gint64 end, const QString& text);
    // Any thread: the text of the cues that cover `time`, one per line (empty: none).
    QString textAt(gint64 time) const;
    int size() const;

    // Streaming thread: a downstream event or buffer of the stream (probe of its pad).
    void noteEvent(GstEvent* event);
    void noteBuffer(GstBuffer* buffer);
    void setWaker(std::shared_ptr<SubtitleWaker> waker);
    void setMarkup(bool markup);

private:
    const QString m_file;
    StreamDetails m_details;
    mutable std::mutex m_mutex;
    std::vector<Cue> m_cues; // by start
    GstSegment m_segment{};
    bool m_markup = false;
    std::shared_ptr<SubtitleWaker> m_waker;
};

// Pango markup (what GStreamer's subtitle parsers give) as plain text: tags dropped, entities
// decoded, line breaks kept.
QString plainFromMarkup(const QString& markup);

// The character set of a subtitle file's bytes: UTF-8 or UTF-16 when marked, UTF-8 when they are
// valid UTF-8, and otherwise CP932 (Shift_JIS with Windows' additions), in which Japanese subtitle
// files that are not UTF-8 are mostly written.
const char* subtitleCharset(const QByteArray& data);

// Reads the events of a SubStation Alpha (.ssa, .ass) file, as UTF-8, into `track`; false when
// `data` is not one.
bool readSubStationAlpha(const QByteArray& data, SubtitleTrack& track);

// Reads a subtitle file (SubRip, SubStation Alpha, WebVTT and whatever else GStreamer's
// subparse knows) into `track`; bounded wait. False when nothing could be read.
bool loadSubtitleFile(const QString& path, SubtitleTrack& track);

// The subtitle tracks of a graph and which one shows. Tracks are added and chosen on the UI
// thread; their cues fill from streaming threads.
class SubtitleSet
{
public:
    SubtitleSet();

    // UI thread.
    void addTrack(std::shared_ptr<SubtitleTrack> track);
    const std::vector<std::shared_ptr<SubtitleTrack>>& tracks() const { return m_tracks; }
    // The track shown: -1 for none. Until a choice is made, the file's default stream, or else
    // its first, or else the first subtitle file.
    int selected() const;
    void select(int index);
    // Nanoseconds by which every track's cues come after their own times (negative: before).
    void setDelay(gint64 delay);
    gint64 delay() const { return m_delay; }
    // The text to show over a frame that starts at `time` (stream time, ns): the cue of
    // `time` less the delay.
    QString textAt(gint64 time) const;
    const std::shared_ptr<SubtitleWaker>& waker() const { return m_waker; }

private:
    std::vector<std::shared_ptr<SubtitleTrack>> m_tracks;
    std::optional<int> m_choice;
    gint64 m_delay = 0;
    std::shared_ptr<SubtitleWaker> m_waker;
};

// Paints subtitle text over a picture: white with a dark outline, its size following the
// picture's height, centred near the bottom. Keeps the last text drawn as an image, so that
// painting the same cue over frame after frame costs a blit.
class SubtitlePainter
{
public:
    void paint(QPainter& painter, const QRect& picture, const QString& text, qreal dpr);

private:
    QImage m_image;
    QString m_text;
    QSize m_pictureSize;
};

} // namespace media
