// The grab commands of the capture window and the preview.
#include "app/unit1.h"
#include "capture/capt.h"

#include <QApplication>
#include <QPointer>

namespace {

// Keeps a window made by Ensure*Form (when none was created at start-up) until the main window
// goes. Not until the application object goes: by then the style is already deleted, and
// deleting a widget after that crashes.
class WindowKeeper : public QObject
{
public:
    // The keeper becomes a child of the main window, whose destruction deletes it and thereby the
    // form. Only when there is no main window yet does the application object take that role.
    WindowKeeper(QWidget* window)
        : QObject(Form0123456789 ? static_cast<QObject*>(Form0123456789) : qApp), m_window(window)
    {
    }
    // QPointer becomes null if the form was destroyed earlier, and deleting null does nothing, so
    // the form is not deleted twice.
    ~WindowKeeper() override { delete m_window.data(); }

private:
    QPointer<QWidget> m_window;
};

// Only compares the address with the live top-level widgets and never dereferences it, so a
// pointer left over from a destroyed form simply gives false and the caller creates a new one.
template <typename Form> bool isAppForm(Form* form)
{
    if (!form)
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return windows.contains(form);
}

media::VideoRendererKind rendererKind(int mode)
{
    return mode == 0   ? media::VideoRendererKind::Vmr9
           : mode == 1 ? media::VideoRendererKind::Vmr7
                       : media::VideoRendererKind::VideoRenderer;
}

} // namespace

void EnsureCaptureForm()
{
    if (isAppForm(Form_Capture))
        return;
    Form_Capture = new TForm_Capture;
    new WindowKeeper(Form_Capture);
}

void EnsurePreviewForm()
{
    if (isAppForm(Form_Capture2))
        return;
    Form_Capture2 = new TForm_Capture2;
    new WindowKeeper(Form_Capture2);
}

// The window is shown before the grab and stays up if the grab fails or throws. A mode outside 0
// to 3 grabs nothing and returns false.
bool CaptureFrame(const QString& path, int sOrc, double seconds)
{
    (void)sOrc;
    EnsureCaptureForm();
    if (!Form_Capture->isVisible())
        Form_Capture->show();
    bool result = false;
    switch (CaptureMode) {
    case 0:
    case 1:
    case 2:
        result = Form_Capture->CaptureByRenderer(path, rendererKind(CaptureMode), seconds);
        break;
    case 3:
        result = Form_Capture->CaptureByMediaDet(path, seconds);
        break;
    default:
        break;
    }
    if (result) {
        // Paints the new picture at once instead of waiting for the event loop.
        Form_Capture->Image1->repaint();
        Form_Capture->show();
        Form_Capture->raise();
    }
    return result;
}

bool PreviewFrame(const QString& path, int sOrc, double seconds)
{
    (void)sOrc;
    EnsurePreviewForm();
    // Count and time are recorded before the grab, so failed attempts are included.
    ++Form_Capture2->GrabCount;
    Form_Capture2->LastGrabTime = seconds;
    if (!Form_Capture2->isVisible())
        Form_Capture2->show();
    bool result = false;
    switch (CaptureMode) {
    case 0:
    case 1:
    case 2:
        result = Form_Capture2->CaptureByRenderer(path, rendererKind(CaptureMode), seconds);
        break;
    case 3:
        result = Form_Capture2->CaptureByMediaDet(path, seconds);
        break;
    default:
        break;
    }
    if (result) {
        // Unlike the capture window, the preview is not raised.
        Form_Capture2->Image2->repaint();
        Form_Capture2->show();
    }
    return result;
}
