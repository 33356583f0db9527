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
    m_player->setVideoRect(ui.videoPanel->width(), ui.videoPanel->height());
}

void MainWindow::applyKeepAspect()
{
    m_player->setKeepAspect(ui.keepAspectAction->isChecked());
}

void MainWindow::toggleAspectFromMenu()
{
    ui.keepAspectButton->click();
}

void MainWindow::prepareContextMenu()
{
    ui.contextCaptureModeMenu->setTitle(captureModeItem(m_capture->mode())->text());
    ui.keepAspectItem->setChecked(ui.keepAspectButton->isChecked());
}
