#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPainter;

namespace media {

class FrameMailbox;
class SubtitleSet;
class SubtitlePainter;

// The window a video renderer paints into (IVideoWindow). It is a plain child widget of
// its owner; in full-screen mode it becomes a top-level window on the owner's screen and
// goes back into the owner when full screen ends. Mouse, wheel, key and context-menu events
// over it are re-sent to the message drain, positions mapped into the drain's coordinates.
// UI thread only, except FrameMailbox, which the renderer's streaming thread writes.
class VideoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VideoWindow(std::shared_ptr<FrameMailbox> mailbox);
    ~VideoWindow() override;

    void putOwner(QWidget* owner);
    void putMessageDrain(QWidget* drain);
    void setWindowPosition(int left, int top, int width, int height);
    bool fullScreenMode() const;
    void putFullScreenMode(bool on);
    // Auto-show off: the window is never shown, whatever else happens.
    void putAutoShow(bool on);

    // Letterbox keeps the picture's proportions inside the window; otherwise it is stretched.
    void setLetterBox(bool on);
    bool letterBox() const;
    // Shown only while the renderer's input is connected, or while it has a still to show
    // (and auto-show is on).
    void setConnected(bool connected);
    // A picture shown while no stream is connected (a sound file's cover): scaled to fit,
    // centred and in its own proportions, on black. Null shows none.
    void setStill(const QImage& still);

    // The rectangle the picture is painted into, in this window's coordinates.
    QRect pictureRect() const;

    // Subtitles painted over the picture: the cue that covers the time of the frame on show.
    void setSubtitles(std::shared_ptr<SubtitleSet> subtitles);

Q_SIGNALS:
    // Emitted on the UI thread when the size the picture is painted at changes, so that the
    // renderer can ask the pipeline for frames of that size (in device pixels). An empty size
    // means the window is not shown: frames are wanted at their native size.
    void targetSizeChanged(QSize size);
    // Emitted on the UI thread after a paint that showed a frame; `frame` identifies the
    // sample it was painted from (compared, never dereferenced).
    void framePainted(quintptr frame);
    // Emitted on the UI thread when the window starts or stops being one that paints frames:
    // shown and connected, or to be shown with an owner that is not on screen yet.
    void toPaintChanged(bool toPaint);
    // Emitted on the UI thread when the picture's shape as shown changes (the stream's size,
    // pixel shape or orientation became known, or changed).
    void displaySizeChanged(QSize size);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void updateVisibility();
    void updateTargetSize();
    bool forwardToDrain(QEvent* e);
    bool showsStill() const { return !m_connected && !m_still.isNull(); }
    void paintStill(QPainter& painter);

    std::shared_ptr<FrameMailbox> m_mailbox;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_drain;
    QRect m_windowedGeometry;
    bool m_fullScreen = false;
    bool m_autoShow = true;
    bool m_connected = false;
    bool m_letterBox = false;
    QSize m_targetSize;
    QSize m_displaySize;    // as last told by displaySizeChanged
    QRect m_paintedPicture; // where the last paint put the picture
    std::shared_ptr<SubtitleSet> m_subtitles;
    std::unique_ptr<SubtitlePainter> m_subtitlePainter;
    QString m_paintedSubtitle; // the text the last paint put over the picture
    bool m_toPaint = false;
    QImage m_still;
    QImage m_scaledStill; // m_still at the size it was last painted at
};

} // namespace media
