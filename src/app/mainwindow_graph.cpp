// Opening a playlist entry, tearing the graph down, and the transport buttons.
#include "app/mainwindow.h"

#include "platform/media/player.h"
#include "player/pathsplit.h"
#include "playlist/playlist.h"
#include "widgets/knob.h"
#include "widgets/messages.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <cmath>

void MainWindow::playCurrentEntry()
{
    if (m_playlist->count() == 0)
        return;
    clearGraph();
    const QString path = m_playlist->current();
    if (!m_player->open(path, ui.videoPanel, ui.keepAspectAction->isChecked())) {
        refuseCurrentEntry(path);
        return;
    }

    const PathParts parts = splitPath(path);
    setWindowTitle(parts.folder);
    setStatusText(2, parts.name);
    showPictureSize(m_player->videoSize());
    const int seconds = static_cast<int>(m_player->duration()); // truncated
    // A shorter range moves the bar's value into it; that is no seek of the new file.
    m_updatingBars = 1;
    ui.seekSlider->setMaximum(seconds);
    m_updatingBars = 0;
    ui.seekProgressBar->setMaximum(seconds);
    updateSeekMarks();

    // A file taken up where it was left goes there from its first frame, not by way of a rewind.
    if (!resumeOpenedFile())
        stop();
    play();
    applyVolume(ui.volumeDial->Position());
    applyRate(ui.rateDial->Position());
}

// The picture's size as shown (a phone's portrait video is higher than wide); told again when
// the stream's shape becomes known after open.
void MainWindow::showPictureSize(QSize size)
{
    setStatusText(0, size.width() < 1 || size.height() < 1
                         ? QString()
                         : QStringLiteral("%1×%2").arg(size.width()).arg(size.height()));
}

void MainWindow::refuseCurrentEntry(const QString& path)
{
    showInfoMessage(this, path + QLatin1Char('\r') + QStringLiteral("は開けません"));
    m_playlist->dropCurrent();
    m_playlist->save();
}

void MainWindow::playbackFailed()
{
    // As for a file that does not open: said once, and the entry leaves the list.
    clearGraph();
    m_updatingBars = 1;
    ui.seekSlider->setValue(0);
    m_updatingBars = 0;
    ui.seekProgressBar->setValue(0);
    if (m_playlist->currentRow() >= 0 && m_playlist->current() == m_player->path())
        refuseCurrentEntry(m_player->path());
    else
        showInfoMessage(this, m_player->path() + QLatin1Char('\r') + QStringLiteral("は開けません"));
}

void MainWindow::entryChosen()
{
    playCurrentEntry();
}

void MainWindow::clearGraph()
{
    rememberLeftFile();
    ui.positionTimer->stop();
    for (int i = 0; i < 3; ++i)
        setStatusText(i, QString());
    m_player->clear();
}

void MainWindow::releaseGraph()
{
    clearGraph();
    m_player->close();
}

void MainWindow::play()
{
    // Paused on B's own frame (where B was just set), playing goes round the A–B range, not on
    // past it.
    const media::LoopRange loop = m_player->loopRange();
    if (m_player->isOpen() && !m_player->isPlaying() && loop.isActive()) {
        const double rate = m_player->frameRate();
        const double halfFrame = rate > 0 ? 0.5 / rate : 0.001;
        if (std::abs(m_player->shownFrameTime() - loop.end) < halfFrame)
            m_player->seek(loop.start);
    }
    if (m_player->play())
        ui.positionTimer->start();
}

void MainWindow::pause()
{
    m_player->pause();
}

void MainWindow::stop()
{
    if (m_player->state() == media::PlayerState::Closed)
        return;
    m_player->stop();
    m_updatingBars = 1;
    ui.seekSlider->setValue(0);
    m_updatingBars = 0;
}
