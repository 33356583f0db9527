#include "platform/media/videowindow.h"

#include "platform/media/framecache_p.h"
#include "platform/media/framemailbox_p.h"
#include "platform/media/mediamath.h"
#include "platform/media/subtitles_p.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

namespace media {

namespace {

// The subtitle text over a frame (empty: none). Subtitles are for the viewer: a window kept
// hidden (auto-show off) is painted only for captures, which show the file's frame alone.
QString subtitleText(const SubtitleSet* subtitles, bool autoShow, const gst::SamplePtr& sample)
{
    if (!subtitles || !autoShow)
        return {};
    const std::optional<FrameSpan> span = frameSpan(sample.get());
    return span ? subtitles->textAt(span->start) : QString();
}

} // namespace

VideoWindow::VideoWindow(std::shared_ptr<FrameMailbox> mailbox) : m_mailbox(std::move(mailbox))
{
    // Every pixel is painted in paintEvent (picture plus black bars).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    m_mailbox->setWakeTarget(this);
}

VideoWindow::~VideoWindow()
{
    m_mailbox->setWakeTarget(nullptr);
    if (m_subtitles)
        m_subtitles->waker()->setTarget(nullptr);
}

void VideoWindow::setSubtitles(std::shared_ptr<SubtitleSet> subtitles)
{
    if (m_subtitles)
        m_subtitles->waker()->setTarget(nullptr);
    m_subtitles = std::move(subtitles);
    if (m_subtitles) {
        if (!m_subtitlePainter)
            m_subtitlePainter = std::make_unique<SubtitlePainter>();
        m_subtitles->waker()->setTarget(this);
    }
    update();
}

void VideoWindow::putOwner(QWidget* owner)
{
    m_owner = owner;
    if (!m_fullScreen)
        setParent(owner);
    updateVisibility();
}

void VideoWindow::putMessageDrain(QWidget* drain)
{
    m_drain = drain;
}

void VideoWindow::setWindowPosition(int left, int top, int width, int height)
{
    const QRect r(left, top, width, height);
    if (m_fullScreen) {
        m_windowedGeometry = r;
    } else {
        setGeometry(r);
        updateTargetSize(); // no resize event comes while the owner is not shown yet
    }
}

bool VideoWindow::fullScreenMode() const
{
    return m_fullScreen;
}

void VideoWindow::putFullScreenMode(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (on) {
        m_windowedGeometry = geometry();
        QScreen* target = m_owner ? m_owner->screen() : screen();
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        if (target) {
            setScreen(target);
            setGeometry(target->geometry());
        }
        // Alone on the screen, the window gets the keys and plain moves itself and hands them
        // to the drain.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setMouseTracking(false);
        setFocusPolicy(Qt::NoFocus);
        setParent(m_owner);
        setGeometry(m_windowedGeometry);
    }
    updateVisibility();
    if (on && isVisible()) {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
}

void VideoWindow::putAutoShow(bool on)
{
    m_autoShow = on;
    updateVisibility();
}

void VideoWindow::setLetterBox(bool on)
{
    m_letterBox = on;
    updateTargetSize();
    update();
}

bool VideoWindow::letterBox() const
{
    return m_letterBox;
}

void VideoWindow::setConnected(bool connected)
{
    m_connected = connected;
    updateVisibility();
    update();
}

void VideoWindow::setStill(const QImage& still)
{
    m_still = still;
    m_scaledStill = QImage();
    updateVisibility();
    update();
}

QRect VideoWindow::pictureRect() const
{
    if (showsStill())
        return pictureRectIn(rect(), m_still.size(), true);
    return pictureRectIn(rect(), m_mailbox->displaySize(), m_letterBox);
}

void VideoWindow::updateVisibility()
{
    const bool show = (m_connected || !m_still.isNull()) && m_autoShow && m_owner;
    if (show && m_fullScreen)
        showFullScreen();
    else
        setVisible(show);
    updateTargetSize();
}

void VideoWindow::updateTargetSize()
{
    // Only while on screen: an owner that is not shown yet has not been laid out either (the
    // first file of a start is opened before the main window is placed), and frames asked for
    // at its provisional size were painted blurred, scaled up. Until then frames come at the
    // stream's size; an owner on screen gives a newly connected window its size at once.
    QSize target;
    if (isVisible() && m_connected)
        target = pictureRect().size() * devicePixelRatio();
    if (target != m_targetSize) {
        m_targetSize = target;
        Q_EMIT targetSizeChanged(target);
    }
    const bool toPaint = !isHidden() && m_connected;
    if (toPaint != m_toPaint) {
        m_toPaint = toPaint;
        Q_EMIT toPaintChanged(toPaint);
    }
}

bool VideoWindow::event(QEvent* e)
{
    if (e->type() == FrameMailbox::frameEventType()) {
        m_mailbox->wakeTaken();
        updateTargetSize(); // the stream's size may have changed
        if (const QSize shape = m_mailbox->displaySize(); shape != m_displaySize) {
            m_displaySize = shape;
            Q_EMIT displaySizeChanged(shape);
        }
        // A new frame in the same place repaints only the picture; the bars stay as painted.
        const QRect picture = pictureRect();
        if (picture == m_paintedPicture)
            update(picture);
        else
            update();
        return true;
    }
    if (e->type() == SubtitleWaker::eventType()) {
        // A cue came, or another track was chosen: repainted only when the frame on show needs
        // other text than it was painted with (a paint counts as the frame shown, see the
        // renderer's hold of the first frame).
        if (subtitleText(m_subtitles.get(), m_autoShow, m_mailbox->shown()) != m_paintedSubtitle)
            update(pictureRect());
        return true;
    }
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        updateTargetSize();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
        if (forwardToDrain(e))
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

// Re-sends an input event to the message drain, positions mapped through global coordinates.
// While the window is a child of the drain, Qt's own propagation already gets it there.
bool VideoWindow::forwardToDrain(QEvent* e)
{
    QWidget* drain = m_drain;
    if (!drain || drain == this || (!m_fullScreen && drain->isAncestorOf(this)))
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* me = static_cast<QMouseEvent*>(e);
        const QPointF global = me->globalPosition();
        QMouseEvent copy(me->type(), drain->mapFromGlobal(global), global, me->button(), me->buttons(),
                         me->modifiers(), me->pointingDevice());
        QCoreApplication::sendEvent(drain, &copy);
        break;
    }
    case QEvent::Wheel: {
        const auto* we = static_cast<QWheelEvent*>(e);
        const QPointF global = we->globalPosition();
        QWheelEvent copy(drain->mapFromGlobal(global), global, we->pixelDelta(), we->angleDelta(),
                         we->buttons(), we->modifiers(), we->phase(), we->inverted(), we->source(),
                         we->pointingDevice());
        QCoreApplication::sendEvent(drain, &copy);
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* ke = static_cast<QKeyEvent*>(e);
        QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->nativeScanCode(), ke->nativeVirtualKey(),
                       ke->nativeModifiers(), ke->text(), ke->isAutoRepeat(), ke->count());
        QCoreApplication::sendEvent(drain, &copy);
        break;
    }
    case QEvent::ContextMenu: {
        const auto* ce = static_cast<QContextMenuEvent*>(e);
        QContextMenuEvent copy(ce->reason(), drain->mapFromGlobal(ce->globalPos()), ce->globalPos(),
                               ce->modifiers());
        QCoreApplication::sendEvent(drain, &copy);
        break;
    }
    default:
        return false;
    }
    e->accept();
    return true;
}

void VideoWindow::paintStill(QPainter& painter)
{
    const QRect picture = pictureRect();
    const QRegion bars = QRegion(rect()).subtracted(picture);
    for (const QRect& r : bars)
        painter.fillRect(r, Qt::black);
    // Scaled once per size: a cover may be thousands of pixels wide and the window repaints.
    const qreal dpr = devicePixelRatio();
    const QSize size = picture.size() * dpr;
    if (m_scaledStill.size() != size) {
        m_scaledStill = m_still.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaledStill.setDevicePixelRatio(dpr);
    }
    painter.drawImage(picture.topLeft(), m_scaledStill);
}

void VideoWindow::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    if (showsStill()) {
        paintStill(painter);
        return;
    }
    const QRect picture = pictureRect();
    m_paintedPicture = picture;
    const QRegion bars = e->region().subtracted(picture);
    for (const QRect& r : bars)
        painter.fillRect(r, Qt::black);

    const gst::SamplePtr sample = m_mailbox->shown();
    const MappedFrame frame(sample);
    QImage image = frame.image();
    if (image.isNull()) {
        painter.fillRect(picture, Qt::black);
        return;
    }
    const qreal dpr = devicePixelRatio();
    if (image.size() == picture.size() * dpr) {
        // Frames come at the painted size: a plain blit.
        image.setDevicePixelRatio(dpr);
        painter.drawImage(picture.topLeft(), image);
    } else {
        // Until the pipeline delivers the new size (or while paused on an older frame).
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture, image);
    }
    m_paintedSubtitle = subtitleText(m_subtitles.get(), m_autoShow, sample);
    if (!m_paintedSubtitle.isEmpty())
        m_subtitlePainter->paint(painter, picture, m_paintedSubtitle, dpr);
    Q_EMIT framePainted(quintptr(sample.get()));
}

void VideoWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    updateTargetSize();
}

} // namespace media
