/*
 * Lets widgets take dropped files and hands the paths to a callback. Attach creates a
 * TDropTargetInfo for a widget, keeps it in FTargets and installs it as the widget's event filter.
 * Drag and drop events then reach eventFilter, which gets the paths from droppedFilePaths and
 * calls back on a drop that has some. Detach undoes this and puts back the widget's earlier
 * acceptDrops setting.
 */
#include "playlist/dropfile.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

QStringList droppedFilePaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // Only a whole path names the dropped file: "file:a.mp4" would be taken from the working
        // folder, "file::/a" from the program's own resources, and a path cut at an encoded NUL
        // ("%00") would open another file.
        const QString path = url.toLocalFile();
        if (path.startsWith(u'/') && !path.contains(QChar(0)))
            paths.append(path);
    }
    return paths;
}

TDropTargetInfo::TDropTargetInfo(QWidget* control, TDropFileEvent callback)
    : Control(control), OriginalAcceptDrops(control->acceptDrops()), FCallback(std::move(callback))
{}

bool TDropTargetInfo::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != Control)
        return false;
    switch (e->type()) {
    case QEvent::DragEnter:
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
    case QEvent::DragMove: {
        // Only files are taken; anything else shows the no-drop cursor.
        auto* drag = static_cast<QDragMoveEvent*>(e);
        if (droppedFilePaths(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // True ends the event here, so the widget's own drag handlers do not run, even for a
        // refused drag.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        const QStringList names = droppedFilePaths(drop->mimeData());
        if (names.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (FCallback)
            FCallback(nullptr, Control, names);
        return true;
    }
    default:
        return false;
    }
}

FileDropTarget::~FileDropTarget()
{
    // Each Detach erases the front entry, which ends the loop. It also calls into the widget, so
    // attached widgets must still exist at this point.
    while (!FTargets.empty())
        Detach(FTargets.front()->Control);
}

TDropTargetInfo* FileDropTarget::FindTarget(QWidget* control) const
{
    const auto it = std::find_if(FTargets.begin(), FTargets.end(),
                                 [control](const auto& target) { return target->Control == control; });
    return it == FTargets.end() ? nullptr : it->get();
}

void FileDropTarget::Attach(QWidget* control)
{
    // A second Attach would record acceptDrops as already true and lose the original setting.
    if (!control || FindTarget(control))
        return;
    // Must come before setAcceptDrops(true), because the constructor records the current setting.
    // The callback is passed by value, so OnDropReceived has to be set before attaching.
    auto target = std::make_unique<TDropTargetInfo>(control, OnDropReceived);
    control->installEventFilter(target.get());
    control->setAcceptDrops(true);
    // Moving the unique_ptr leaves the object in place, so the pointer given to installEventFilter
    // stays valid.
    FTargets.push_back(std::move(target));
    Log(QStringLiteral("Attached: ") + control->objectName());
}

void FileDropTarget::Detach(QWidget* control)
{
    TDropTargetInfo* target = FindTarget(control);
    if (!target)
        return;
    control->removeEventFilter(target);
    control->setAcceptDrops(target->OriginalAcceptDrops);
    // This destroys the target, so the filter is removed and OriginalAcceptDrops read beforehand.
    std::erase_if(FTargets, [target](const auto& t) { return t.get() == target; });
    Log(QStringLiteral("Detached: ") + control->objectName());
}
