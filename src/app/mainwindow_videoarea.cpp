// The video panel: keeping the video window sized to it and the aspect lock.
#include "app/unit1.h"

#include "capture/capturecontroller.h"
#include "platform/media/filtergraph.h"
#include "platform/media/videorenderer.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace media;

void TForm0123456789::Panel_VideoResize(QObject*)
{
    if (!F_GraphBuilder || !F_VideoRenderer)
        return;
    F_GraphBuilder->setWindowPosition(0, 0, Panel_Video->width(), Panel_Video->height());
}

void TForm0123456789::CheckBox_KeepAspectExecute(QObject*)
{
    if (!F_VideoRenderer)
        return;
    AspectRatioControl* control = F_VideoRenderer->aspectRatioControl();
    if (!control)
        return;
    control->setAspectRatioMode(CheckBox_KeepAspect->isChecked() ? AspectRatioMode::LetterBox
                                                                 : AspectRatioMode::None);
}

void TForm0123456789::pmAspectSelClick(QObject*)
{
    tbAspect->click();
}

void TForm0123456789::pMenuMainPopup(QObject*)
{
    const QAction* modes[] = {pmVMR9, pmVMR7, pmVideo, pmMedia};
    pmSelectVMR->setTitle(modes[static_cast<int>(m_capture->mode())]->text());
    pmAspectSel->setChecked(tbAspect->isChecked());
}
