/*
 * Runs one frame export at a time on a worker thread and shows it in a progress box on the UI
 * thread. startInto resets the shared state, opens the box and starts the worker. The worker
 * leaves its counts in atomics and reaches the UI only through queued calls, showProgress along
 * the way and ended as the last. Cancelling just sets a flag that the worker's progress callback
 * reads, so a cancelled run also closes through ended unless this object is destroyed first.
 */
#include "capture/framerangeexport.h"

#include "capture/grabtext.h"
#include "widgets/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

namespace capture {

using media::ErrorKind;

FrameRangeExport::FrameRangeExport(QObject* parent) : QObject(parent) {}

FrameRangeExport::~FrameRangeExport()
{
    // Set before the join, which would otherwise wait for the whole export. The join in turn has
    // to come before the members go, since the worker uses them to its end; calls it has queued
    // are dropped with the QObject.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    // The box may be a child of the parent widget, so it is deleted here; if that widget went
    // first, the QPointer is already null.
    delete m_dialog;
}

QString FrameRangeExport::runFolderDialog(QWidget* parent)
{
    if (askFolder)
        return askFolder(parent);
    QFileDialog dialog(parent, QStringLiteral("保存先のフォルダ"));
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void FrameRangeExport::start(QWidget* parent, const QString& mediaPath, double start, double end,
                             double firstFrame)
{
    if (isRunning()) {
        showProgress();
        return;
    }
    const QString folder = runFolderDialog(parent);
    if (!folder.isEmpty())
        startInto(parent, mediaPath, start, end, folder, firstFrame);
}

void FrameRangeExport::startInto(QWidget* parent, const QString& mediaPath, double start, double end,
                                 const QString& folder, double firstFrame)
{
    // Tested here as well because callers can skip start, and assigning to a std::thread that is
    // still joinable terminates the process.
    if (isRunning()) {
        showProgress();
        return;
    }
    m_folder = QDir::toNativeSeparators(folder);
    m_mediaPath = mediaPath;
    m_written = 0;
    m_total = 0;
    m_progressPosted = false;
    m_cancel = false;

    // Not modal: the player goes on while the frames are written.
    m_dialog = new QProgressDialog(parent);
    m_dialog->setObjectName(QStringLiteral("ExportProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Kinovue 連番画像の保存"));
    m_dialog->setCancelButtonText(QStringLiteral("キャンセル"));
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    // A range of unknown length first: a busy bar until the count is known.
    m_dialog->setRange(0, 0);
    m_dialog->setLabelText(QStringLiteral("フレームを保存しています"));
    connect(m_dialog, &QProgressDialog::canceled, this, &FrameRangeExport::cancel);
    m_dialog->show();

    // Worker thread from here: progress reaches the UI thread as posted calls, at most one
    // waiting at a time.
    m_worker = std::thread([this, mediaPath, start, end, folder, firstFrame] {
        const auto progress = [this](int written, int total) {
            m_written = written;
            m_total = total;
            // Only the callback that turns the flag from false to true posts a call; later ones
            // just overwrite the counts, and the waiting call picks up the newest.
            if (!m_progressPosted.exchange(true))
                QMetaObject::invokeMethod(
                    this, [this] { showProgress(); }, Qt::QueuedConnection);
            return !m_cancel.load();
        };
        media::Result<media::FrameRangeOutcome> outcome =
            media::exportFrameRange(mediaPath, start, end, folder, progress, firstFrame);
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)] { ended(outcome); }, Qt::QueuedConnection);
    });
}

void FrameRangeExport::cancel()
{
    m_cancel = true;
    if (m_dialog)
        m_dialog->setLabelText(QStringLiteral("中止しています"));
}

void FrameRangeExport::showProgress()
{
    // Lowered before the counts are read, so a count stored after the reads posts another call.
    // Lowered afterwards, the last count could go unshown.
    m_progressPosted = false;
    const int written = m_written;
    const int total = m_total;
    // After a cancel the box keeps the label set there, while progressed is still emitted.
    if (m_dialog && !m_cancel) {
        m_dialog->setRange(0, total);
        m_dialog->setValue(std::min(written, total));
        m_dialog->setLabelText(
            total > 0 ? QStringLiteral("フレームを保存しています %1 / %2").arg(written).arg(total)
                      : QStringLiteral("フレームを保存しています"));
        m_dialog->raise();
    }
    Q_EMIT progressed(written, total);
}

void FrameRangeExport::ended(const media::Result<media::FrameRangeOutcome>& outcome)
{
    // The worker posts this call as its last act, so the join is short. It also turns isRunning
    // false, which lets a slot on finished start the next export.
    if (m_worker.joinable())
        m_worker.join();
    delete m_dialog;
    m_outcome = outcome;
    if (!outcome)
        reportFailure(outcome.error());
    Q_EMIT finished();
}

void FrameRangeExport::reportFailure(const media::Error& error) const
{
    QString text;
    if (error.kind == ErrorKind::InvalidArgument)
        text = QStringLiteral("保存する範囲にフレームがありません。");
    else if (!error.detail.isEmpty())
        // Only a failure to write carries the system's reason.
        text = QStringLiteral("フォルダ %1 にフレームを保存できません。%2").arg(m_folder, error.detail);
    else
        text = QStringLiteral("ファイル %1 のフレームを読み出せません。(%2)")
                   .arg(QDir::toNativeSeparators(m_mediaPath))
                   .arg(statusCodeFor(error.kind));
    reportError(text);
}

} // namespace capture
