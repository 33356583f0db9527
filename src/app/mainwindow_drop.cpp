// The video panel as a target for files dropped from a file manager.
#include "app/mainwindow.h"

#include "playlist/dropfile.h"
#include "playlist/playlist.h"

#include <QLabel>

void MainWindow::createDropTarget()
{
    m_dropTarget = std::make_unique<FileDropTarget>();
    m_dropTarget->OnDropReceived = [this](QObject*, QWidget*, const QStringList& names) {
        filesDropped(names);
    };
    m_dropTarget->Attach(ui.videoPanel);
}

void MainWindow::destroyDropTarget()
{
    if (m_dropTarget)
        m_dropTarget->Detach(ui.videoPanel);
    m_dropTarget.reset();
}

void MainWindow::filesDropped(const QStringList& fileNames)
{
    bool added = false;
    for (const QString& name : fileNames) {
        // A playlist file adds the entries it names. A refused path is reported and skipped; a
        // list file that cannot be written stops the drop: the rest are not appended.
        const Playlist::Added result = m_playlist->append(name);
        if (result == Playlist::Added::WriteFailed)
            return;
        added = added || result == Playlist::Added::Yes;
    }
    if (added)
        playCurrentEntry();
}
