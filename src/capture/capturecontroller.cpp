#include "capture/capturecontroller.h"

#include "capture/capturewindow.h"
#include "capture/framerangeexport.h"
#include "capture/grabber.h"
#include "capture/hoverpreview.h"
#include "widgets/messages.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace capture {

namespace {

media::StillMode stillMode(Mode mode)
{
    switch (mode) {
    case Mode::Vmr9:
        return media::StillMode::Decoded;
    case Mode::Vmr7:
        return media::StillMode::Composed;
    case Mode::VideoRenderer:
        return media::StillMode::Window;
    case Mode::MediaDetector:
        break;
    }
    return media::StillMode::Detector;
}

// The preview's top-left corner: at the pointer, its bottom edge a bar's height above it, kept
// inside the screen under the pointer (near the bar's right end it turns back from the edge).
// The preview has no frame, so its outer rectangle is its own.
void placePreview(QWidget* preview, const QPoint& cursor, const QWidget& bar)
{
    QRect r(cursor.x(), cursor.y() - preview->height() - bar.height(), preview->width(), preview->height());
    if (const QScreen* screen = QGuiApplication::screenAt(cursor)) {
        const QRect area = screen->geometry();
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
    }
    preview->move(r.topLeft());
}

} // namespace

CaptureController::CaptureController(std::function<QPoint()> ownerCorner)
    : m_ownerCorner(std::move(ownerCorner))
{}

// Defined here, where both window classes are complete, because unique_ptr needs the full type to
// delete them.
CaptureController::~CaptureController() = default;

FrameRangeExport* CaptureController::rangeExport()
{
    if (!m_rangeExport)
        m_rangeExport = std::make_unique<FrameRangeExport>();
    return m_rangeExport.get();
}

CaptureWindow* CaptureController::captureWindow()
{
    if (!m_window) {
        m_window = std::make_unique<CaptureWindow>();
        // Set before the first show, since the anchor is applied each time the window is shown.
        m_window->setAnchor(m_ownerCorner);
    }
    return m_window.get();
}

HoverPreview* CaptureController::preview()
{
    if (!m_preview)
        m_preview = std::make_unique<HoverPreview>();
    return m_preview.get();
}

bool CaptureController::captureFrame(const QString& path, double seconds)
{
    CaptureWindow* window = captureWindow();
    if (!window->isVisible())
        window->show();
    const GrabOutcome outcome = grab(*window, path, stillMode(m_mode), seconds);
    if (outcome.end == GrabOutcome::End::Error)
        reportError(outcome.errorText);
    if (!outcome.grabbed())
        return false;
    window->Image1->repaint();
    window->show();
    window->raise();
    return true;
}

GrabOutcome CaptureController::previewGrab(const QString& path, double seconds)
{
    HoverPreview* window = preview();
    ++window->GrabCount;
    window->LastGrabTime = seconds;
    if (!window->isVisible())
        window->show();
    const GrabOutcome outcome = grab(*window, path, stillMode(m_mode), seconds);
    if (outcome.grabbed()) {
        window->Image2->repaint();
        window->show();
    }
    return outcome;
}

bool CaptureController::previewFrame(const QString& path, double seconds)
{
    const GrabOutcome outcome = previewGrab(path, seconds);
    if (outcome.end == GrabOutcome::End::Error)
        reportError(outcome.errorText);
    return outcome.grabbed();
}

void CaptureController::seekBarEntered(const QWidget& bar, const PlayingFile& playing)
{
    if (!playing.loaded)
        return;
    const QPoint cursor = QCursor::pos();
    m_lastHoverX = cursor.x();
    if (!playing.open)
        return;
    HoverPreview* window = preview();
    window->show();
    placePreview(window, cursor, bar);
    // Entering shows the start of the file, wherever the pointer enters.
    previewFrame(playing.path, 0);
}

void CaptureController::seekBarHovered(const QWidget& bar, const PlayingFile& playing, int x)
{
    if (!playing.loaded || !m_preview || !m_preview->isVisible())
        return;
    const QPoint cursor = QCursor::pos();
    // A purely vertical movement neither moves the preview nor grabs.
    if (cursor.x() == m_lastHoverX)
        return;
    placePreview(m_preview.get(), cursor, bar);
    const int width = bar.width();
    if (width == 0)
        return;
    if (playing.open) {
        const double seconds = playing.duration * (double(x) / width);
        // A grab error is dropped here; the last x then stays, so the same x is tried again.
        if (previewGrab(playing.path, seconds).end == GrabOutcome::End::Error)
            return;
    }
    m_lastHoverX = cursor.x();
}

void CaptureController::seekBarLeft()
{
    if (m_preview)
        m_preview->hide();
}

} // namespace capture
