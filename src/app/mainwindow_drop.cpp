// The video panel as a target for files dropped from a file manager.
#include "app/unit1.h"

#include "playlist/dropfile.h"
#include "playlist/playlist.h"

#include <QLabel>

void TForm0123456789::createDropTarget()
{
    FDrop1 = std::make_unique<TDropFile>();
    FDrop1->OnDropReceived = [this](QObject* sender, QWidget* control, const QStringList& names) {
        Drop1DropReceived(sender, control, names);
    };
    FDrop1->Attach(Panel_Video);
}

void TForm0123456789::destroyDropTarget()
{
    if (FDrop1)
        FDrop1->Detach(Panel_Video);
    FDrop1.reset();
}

void TForm0123456789::Drop1DropReceived(QObject*, QWidget*, const QStringList& fileNames)
{
    bool added = false;
    for (const QString& name : fileNames) {
        // A refused path is reported and skipped; a list file that cannot be written stops the
        // drop: the rest are not appended.
        const Playlist::Added result = m_playlist->append(name);
        if (result == Playlist::Added::WriteFailed)
            return;
        added = added || result == Playlist::Added::Yes;
    }
    if (added)
        selectPlay(this);
}
