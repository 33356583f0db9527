// The position display, the seek bar, and moving on at the end of a file.
#include "app/mainwindow.h"

#include "platform/media/player.h"
#include "player/timefmt.h"
#include "playlist/playlist.h"

#include <QProgressBar>
#include <QSlider>

namespace {

// True while the user holds the seek bar's thumb: the timer then leaves it alone.
bool IsSeekDragging(const QSlider* bar)
{
    return bar->isSliderDown();
}

int wholeSeconds(double seconds)
{
    return std::isfinite(seconds) ? static_cast<int>(seconds) : 0;
}

} // namespace

void MainWindow::updatePosition()
{
    if (m_userSeeking == 1)
        return;
    if (!m_player->isOpen())
        return;
    m_updatingBars = 1;
    const double position = m_player->position();
    showPositionStatus();
    ui.seekProgressBar->setValue(wholeSeconds(position));
    if (!IsSeekDragging(ui.seekSlider))
        ui.seekSlider->setValue(wholeSeconds(position));
    m_updatingBars = 0;
}

void MainWindow::seekBarMoved()
{
    if (m_updatingBars == 1)
        return;
    m_userSeeking = 1;
    m_player->seek(ui.seekSlider->value());
    m_userSeeking = 0;
}

void MainWindow::fileEnded()
{
    // The next entry, the first after the last; an emptied list clears the graph.
    if (m_playlist->count() == 0) {
        clearGraph();
        return;
    }
    m_playlist->advance();
    entryChosen();
}

void MainWindow::progressBarPressed(Qt::MouseButtons buttons, int x)
{
    if (!(buttons & Qt::LeftButton) || !m_player->isOpen())
        return;
    const int width = ui.seekProgressBar->width();
    if (width <= 0)
        return;
    m_player->seek(m_player->duration() * (double(x) / width));
}
