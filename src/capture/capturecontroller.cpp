#include "capture/capturecontroller.h"

#include "capture/capt.h"

namespace capture {

namespace {

media::VideoRendererKind rendererKind(Mode mode)
{
    return mode == Mode::Vmr9   ? media::VideoRendererKind::Vmr9
           : mode == Mode::Vmr7 ? media::VideoRendererKind::Vmr7
                                : media::VideoRendererKind::VideoRenderer;
}

// The grab into either window, by the mode's way.
template <typename Window> bool grabInto(Window* window, Mode mode, const QString& path, double seconds)
{
    if (mode == Mode::MediaDetector)
        return window->CaptureByMediaDet(path, seconds);
    return window->CaptureByRenderer(path, rendererKind(mode), seconds);
}

} // namespace

CaptureController::CaptureController(std::function<QPoint()> ownerCorner)
    : m_ownerCorner(std::move(ownerCorner))
{}

CaptureController::~CaptureController() = default;

TForm_Capture* CaptureController::captureWindow()
{
    if (!m_window) {
        m_window = std::make_unique<TForm_Capture>();
        m_window->setAnchor(m_ownerCorner);
    }
    return m_window.get();
}

TForm_Capture2* CaptureController::preview()
{
    if (!m_preview)
        m_preview = std::make_unique<TForm_Capture2>();
    return m_preview.get();
}

bool CaptureController::captureFrame(const QString& path, double seconds)
{
    TForm_Capture* window = captureWindow();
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
    TForm_Capture2* window = preview();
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
