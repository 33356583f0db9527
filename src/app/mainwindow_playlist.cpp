// The playlist commands of the tool bar and the context menu.
#include "app/mainwindow.h"

#include "playlist/playlist.h"

#include <QFileDialog>
#include <QFileInfo>

bool MainWindow::addToPlaylist(const QString& path)
{
    return m_playlist->append(path) == Playlist::Added::Yes;
}

void MainWindow::openFile()
{
    const QString path = QFileDialog::getOpenFileName(this);
    if (path.isEmpty())
        return;
    if (addToPlaylist(QFileInfo(path).absoluteFilePath()))
        playCurrentEntry();
}

void MainWindow::moveEntryUp()
{
    m_playlist->moveCurrentUp();
}

void MainWindow::moveEntryDown()
{
    m_playlist->moveCurrentDown();
}

void MainWindow::removeEntry()
{
    if (!m_playlist->confirmRemoveCurrent())
        return;
    clearGraph();
    m_playlist->removeCurrent();
    if (m_playlist->count() == 0) {
        // The file keeps the entry until the next write (at the latest, the next close).
        releaseGraph();
        return;
    }
    if (!m_playlist->save())
        return;
    playCurrentEntry();
}

void MainWindow::clearPlaylist()
{
    if (!m_playlist->confirmClear())
        return;
    m_playlist->clear();
    if (!m_playlist->save())
        return;
    releaseGraph();
}
