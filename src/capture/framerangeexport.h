#pragma once

#include "platform/media/framerange.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QWidget;

namespace capture {

// Saves every frame of an A–B range as a PNG into a folder the user picks: the export runs on a
// thread of its own while a progress box that can cancel it shows how far it is; a failure is
// reported in a message box. One export at a time; the window stays usable meanwhile.
class FrameRangeExport : public QObject
{
    Q_OBJECT
public:
    explicit FrameRangeExport(QObject* parent = nullptr);
    // Cancels an export under way and waits for the files being written to be in place.
    ~FrameRangeExport() override;

    // Asks for a folder (a dialog over `parent`) and saves the frames of `mediaPath` whose start
    // lies in [start, end) there, numbered from frame 0 at `firstFrame` (exportFrameRange).
    // Nothing when the user cancels the dialog; while an export is under way, its progress box is
    // brought to the front instead.
    void start(QWidget* parent, const QString& mediaPath, double start, double end, double firstFrame = 0.0);
    // The same into `folder`, without asking.
    void startInto(QWidget* parent, const QString& mediaPath, double start, double end, const QString& folder,
                   double firstFrame = 0.0);
    // Stops the export under way after the files being written (as the progress box's button).
    void cancel();
    bool isRunning() const { return m_worker.joinable(); }

    // Where start() gets the folder from: by default a folder dialog (empty when the user
    // cancels). Tests put a function of their own here.
    std::function<QString(QWidget* parent)> askFolder;

    // The progress box of the export under way (null when none is).
    QProgressDialog* progressDialog() const { return m_dialog; }
    // What the last export that ended came to.
    const std::optional<media::Result<media::FrameRangeOutcome>>& lastOutcome() const { return m_outcome; }

Q_SIGNALS:
    void progressed(int written, int total);
    // The export ended (done, cancelled or failed: lastOutcome()); its progress box is gone.
    void finished();

private:
    QString runFolderDialog(QWidget* parent);
    void showProgress();
    void ended(const media::Result<media::FrameRangeOutcome>& outcome);
    void reportFailure(const media::Error& error) const;

    std::thread m_worker;
    QPointer<QProgressDialog> m_dialog;
    QString m_folder;
    QString m_mediaPath;
    // Written by the worker, read by the UI thread when the posted event comes.
    std::atomic<int> m_written{0};
    std::atomic<int> m_total{0};
    std::atomic<bool> m_progressPosted{false};
    std::atomic<bool> m_cancel{false};
    std::optional<media::Result<media::FrameRangeOutcome>> m_outcome;
};

} // namespace capture
