#include "atomicfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sys {

namespace {

// QSaveFile writes into an unnamed file and gives it the name "<file>.XXXXXX" only for the
// rename; a process killed between the two leaves that name behind. A leftover is older than
// any write in progress (whose temporary name lives for an instant), so old ones are removed.
void removeLeftovers(const QFileInfo& target)
{
    constexpr qint64 StaleSeconds = 10;
    const QDateTime now = QDateTime::currentDateTime();
    const QDir folder = target.absoluteDir();
    const QFileInfoList candidates = folder.entryInfoList({target.fileName() + QStringLiteral(".??????")},
                                                          QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& leftover : candidates) {
        if (leftover.lastModified().secsTo(now) >= StaleSeconds)
            QFile::remove(leftover.absoluteFilePath());
    }
}

// Makes the rename itself durable: without it a power cut can bring the old name back.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileResult<void> saveAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fileFailure(FileErrorKind::CannotCreate, file.errorString());
    // QSaveFile buffers the write and its commit does not notice a flush that wrote only part of
    // it (a full disk, a file size limit): it would put a cut file in place. So flush here, where
    // a short write is an error. Qt then reports no reason, but the failed write left it in errno.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int error = errno;
        const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
        file.cancelWriting();
        return fileFailure(FileErrorKind::WriteFailed, reason);
    }
    if (!file.commit())
        return fileFailure(FileErrorKind::RenameFailed, file.errorString());
    const QFileInfo target(path);
    syncFolder(target.absolutePath());
    removeLeftovers(target);
    return {};
}

} // namespace sys
