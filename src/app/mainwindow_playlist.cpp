// The playlist commands of the tool bar and the context menu.
#include "app/unit1.h"

#include "playlist/playlist.h"

#include <QFileDialog>
#include <QFileInfo>

bool TForm0123456789::comboTuika(QObject*, const QString& filmei)
{
    return m_playlist->append(filmei) == Playlist::Added::Yes;
}

void TForm0123456789::acOpenExecute(QObject*)
{
    const QString path = QFileDialog::getOpenFileName(this);
    if (path.isEmpty())
        return;
    if (comboTuika(this, QFileInfo(path).absoluteFilePath()))
        selectPlay(this);
}

void TForm0123456789::ueIdou(QObject*)
{
    m_playlist->moveCurrentUp();
}

void TForm0123456789::sitaIdou(QObject*)
{
    m_playlist->moveCurrentDown();
}

void TForm0123456789::acDeleteExecute(QObject*)
{
    if (!m_playlist->confirmRemoveCurrent())
        return;
    graphClear();
    m_playlist->removeCurrent();
    if (m_playlist->count() == 0) {
        // The file keeps the entry until the next write (at the latest, the next close).
        videoClear(this);
        return;
    }
    if (!m_playlist->save())
        return;
    selectPlay(this);
}

void TForm0123456789::acClearExecute(QObject*)
{
    if (!m_playlist->confirmClear())
        return;
    m_playlist->clear();
    if (!m_playlist->save())
        return;
    videoClear(this);
}
