#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Called with the dropped paths in the order the file manager gave them. Sender is always null.
using TDropFileEvent = std::function<void(QObject* sender, QWidget* control, const QStringList& fileNames)>;

// The registration of one control: an event filter standing in for the control's own handling
// while it is attached. It catches drops and lets every other event through untouched.
class TDropTargetInfo : public QObject
{
public:
    TDropTargetInfo(QWidget* control, TDropFileEvent callback);

    QWidget* Control;
    // The control's own drop acceptance at attach time; restored on detach.
    bool OriginalAcceptDrops;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TDropFileEvent FCallback;
};

// Makes controls accept files dropped from a file manager and hands the paths to a callback.
// Each attached control keeps the callback that was set when it was attached. A control must be
// detached (or the manager destroyed) before the control goes away.
class FileDropTarget
{
public:
    FileDropTarget() = default;
    ~FileDropTarget();
    FileDropTarget(const FileDropTarget&) = delete;
    FileDropTarget& operator=(const FileDropTarget&) = delete;

    TDropFileEvent OnDropReceived;

    void Attach(QWidget* control);
    void Detach(QWidget* control);
    int targetCount() const { return int(FTargets.size()); }

private:
    TDropTargetInfo* FindTarget(QWidget* control) const;
    void Log(const QString&) {}

    std::vector<std::unique_ptr<TDropTargetInfo>> FTargets;
};

// The local file paths carried by dropped data, in order; non-file items (web links, text)
// are left out.
QStringList droppedFilePaths(const class QMimeData* data);
