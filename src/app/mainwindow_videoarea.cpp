// The video panel: keeping the video window sized to it and the aspect lock.
#include "app/unit1.h"

#include "capture/capturecontroller.h"
#include "player/playersession.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace media;

void TForm0123456789::Panel_VideoResize(QObject*)
{
    m_session->setVideoRect(Panel_Video->width(), Panel_Video->height());
}

void TForm0123456789::CheckBox_KeepAspectExecute(QObject*)
{
    m_session->setKeepAspect(CheckBox_KeepAspect->isChecked());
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
