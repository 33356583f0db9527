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
    QAction* const items[] = {ui.vmr9ModeItem, ui.vmr7ModeItem, ui.videoRendererModeItem,
                              ui.mediaDetectorModeItem};
    return items[static_cast<int>(mode)];
}

void MainWindow::chooseCaptureMode(capture::Mode mode, bool fromContextMenu)
{
    m_capture->setMode(mode);
    // Both menus take their captions from the tool bar's menu.
    ui.captureModeButton->setText(captureModeItem(mode)->text());
    if (fromContextMenu)
        ui.contextCaptureModeMenu->setTitle(ui.captureModeButton->text());
}

capture::PlayingFile MainWindow::playingFile() const
{
    return {m_player->state() != media::PlayerState::Closed, m_player->isOpen(), m_player->path(),
            m_player->duration()};
}

// The seek bar's pointer events go to the hover preview.
void MainWindow::progressBarEntered()
{
    m_capture->seekBarEntered(*ui.seekProgressBar, playingFile());
}

void MainWindow::progressBarHovered(int x, int)
{
    m_capture->seekBarHovered(*ui.seekProgressBar, playingFile(), x);
}

void MainWindow::progressBarLeft()
{
    m_capture->seekBarLeft();
}
