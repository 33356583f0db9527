// The video panel: keeping the video window sized to it and the aspect lock.
#include "app/mainwindow.h"

#include "capture/capturecontroller.h"
#include "player/playersession.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace media;

void MainWindow::videoPanelResized()
{
    m_session->setVideoRect(Panel_Video->width(), Panel_Video->height());
}

void MainWindow::applyKeepAspect()
{
    m_session->setKeepAspect(CheckBox_KeepAspect->isChecked());
}

void MainWindow::toggleAspectFromMenu()
{
    tbAspect->click();
}

void MainWindow::prepareContextMenu()
{
    const QAction* modes[] = {pmVMR9, pmVMR7, pmVideo, pmMedia};
    pmSelectVMR->setTitle(modes[static_cast<int>(m_capture->mode())]->text());
    pmAspectSel->setChecked(tbAspect->isChecked());
}
