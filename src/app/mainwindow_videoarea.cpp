// The video panel: keeping the video window sized to it and the aspect lock.
#include "app/mainwindow.h"

#include "capture/capturecontroller.h"
#include "platform/media/player.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace media;

void MainWindow::videoPanelResized()
{
    m_player->setVideoRect(ui.Panel_Video->width(), ui.Panel_Video->height());
}

void MainWindow::applyKeepAspect()
{
    m_player->setKeepAspect(ui.CheckBox_KeepAspect->isChecked());
}

void MainWindow::toggleAspectFromMenu()
{
    ui.tbAspect->click();
}

void MainWindow::prepareContextMenu()
{
    ui.pmSelectVMR->setTitle(captureModeItem(m_capture->mode())->text());
    ui.pmAspectSel->setChecked(ui.tbAspect->isChecked());
}
