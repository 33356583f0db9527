// The main window's capture commands: capture mode, capture button, hover preview.
#include "app/mainwindow.h"
#include "capture/capturecontroller.h"
#include "platform/media/player.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

void MainWindow::captureCommand()
{
    captureAtPosition();
}

void MainWindow::captureAtPosition()
{
    if (!m_player->isOpen())
        return;
    m_capture->captureFrame(m_player->path(), m_player->position());
}

QAction* MainWindow::captureModeItem(capture::Mode mode) const
{
    QAction* const items[] = {ui.pmVMR9, ui.pmVMR7, ui.pmVideo, ui.pmMedia};
    return items[static_cast<int>(mode)];
}

void MainWindow::chooseCaptureMode(capture::Mode mode, bool fromContextMenu)
{
    m_capture->setMode(mode);
    // Both menus take their captions from the tool bar's menu.
    ui.tbSelect->setText(captureModeItem(mode)->text());
    if (fromContextMenu)
        ui.pmSelectVMR->setTitle(ui.tbSelect->text());
}

capture::PlayingFile MainWindow::playingFile() const
{
    return {m_player->state() != media::PlayerState::Closed, m_player->isOpen(), m_player->path(), m_player->duration()};
}

// The seek bar's pointer events go to the hover preview.
void MainWindow::progressBarEntered()
{
    m_capture->seekBarEntered(*ui.ProgressBar1, playingFile());
}

void MainWindow::progressBarHovered(int x, int)
{
    m_capture->seekBarHovered(*ui.ProgressBar1, playingFile(), x);
}

void MainWindow::progressBarLeft()
{
    m_capture->seekBarLeft();
}
