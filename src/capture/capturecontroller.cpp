/*
 * Grabs a frame at a given time into either the capture window or the hover preview, using the
 * current mode for both. Each window is created on first use and then kept for later grabs. A grab
 * shows its window first, runs, and on success repaints the picture at once; the result goes back
 * to the caller.
 */
#include "capture/capturecontroller.h"

#include "capture/capturewindow.h"
#include "capture/hoverpreview.h"

namespace capture {

namespace {

media::VideoRendererKind rendererKind(Mode mode)
{
    // Mode::MediaDetector would also end up in the last case, so grabInto has to branch off before
    // calling this.
    return mode == Mode::Vmr9   ? media::VideoRendererKind::Vmr9
           : mode == Mode::Vmr7 ? media::VideoRendererKind::Vmr7
                                : media::VideoRendererKind::VideoRenderer;
}

// The grab into either window, by the mode's way.
template <typename Window> bool grabInto(Window* window, Mode mode, const QString& path, double seconds)
{
    if (mode == Mode::MediaDetector)
        return window->grabByDetector(path, seconds);
    return window->grabByRenderer(path, rendererKind(mode), seconds);
}

} // namespace

CaptureController::CaptureController(std::function<QPoint()> ownerCorner)
    : m_ownerCorner(std::move(ownerCorner))
{}

// Defined here, where both window classes are complete, because unique_ptr needs the full type to
// delete them.
CaptureController::~CaptureController() = default;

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
    const bool result = grabInto(window, m_mode, path, seconds);
    if (result) {
        window->Image1->repaint();
        window->show();
        window->raise();
    }
    return result;
}

bool CaptureController::previewFrame(const QString& path, double seconds)
{
    HoverPreview* window = preview();
    // Counted before the grab runs, so failed grabs are included.
    ++window->GrabCount;
    window->LastGrabTime = seconds;
    if (!window->isVisible())
        window->show();
    const bool result = grabInto(window, m_mode, path, seconds);
    if (result) {
        window->Image2->repaint();
        window->show();
    }
    return result;
}

} // namespace capture
