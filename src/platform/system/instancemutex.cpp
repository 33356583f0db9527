#include "instancemutex.h"

#include "runtimedir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace sys {

namespace {

// Open-file-description locks belong to the open file, not the process: two handles in one
// process see each other, as two CreateMutex calls would.
int setLock(int fd, short type, bool wait)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file
    int rc;
    do {
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

InstanceMutex::~InstanceMutex()
{
    close();
}

InstanceMutex::InstanceMutex(InstanceMutex&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_alreadyExists(std::exchange(other.m_alreadyExists, false)),
      m_owner(std::exchange(other.m_owner, false)), m_error(std::move(other.m_error))
{}

InstanceMutex& InstanceMutex::operator=(InstanceMutex&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_alreadyExists = std::exchange(other.m_alreadyExists, false);
        m_owner = std::exchange(other.m_owner, false);
        m_error = std::move(other.m_error);
    }
    return *this;
}

InstanceMutex InstanceMutex::create(const QString& name)
{
    InstanceMutex mutex;
    const QString path = runtimeFilePath(QStringLiteral("mutex"), name);
    if (path.isEmpty()) {
        mutex.m_error = QStringLiteral("no private runtime directory");
        return mutex;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        mutex.m_error = path + QStringLiteral(": ") + systemError();
        return mutex;
    }
    if (setLock(fd, F_WRLCK, false) == 0) {
        // Nobody else holds the name. Turning the exclusive lock into a shared one is atomic, so
        // there is no moment in which another process could take the exclusive lock.
        if (setLock(fd, F_RDLCK, false) != 0) {
            mutex.m_error = path + QStringLiteral(": ") + systemError();
            ::close(fd);
            return mutex;
        }
        mutex.m_owner = true;
    } else if (errno == EAGAIN || errno == EACCES) {
        // Someone holds it. Its exclusive lock lasts only until its own conversion, so wait for the
        // shared one.
        if (setLock(fd, F_RDLCK, true) != 0) {
            mutex.m_error = path + QStringLiteral(": ") + systemError();
            ::close(fd);
            return mutex;
        }
        mutex.m_alreadyExists = true;
    } else {
        mutex.m_error = path + QStringLiteral(": ") + systemError();
        ::close(fd);
        return mutex;
    }
    mutex.m_fd = fd;
    return mutex;
}

void InstanceMutex::release()
{
    m_owner = false;
}

void InstanceMutex::close()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops the lock
    m_fd = -1;
    m_owner = false;
}

ExclusiveLock::~ExclusiveLock()
{
    unlock();
}

ExclusiveLock::ExclusiveLock(ExclusiveLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ExclusiveLock& ExclusiveLock::operator=(ExclusiveLock&& other) noexcept
{
    if (this != &other) {
        unlock();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

ExclusiveLock ExclusiveLock::acquire(const QString& name, int timeoutMs)
{
    ExclusiveLock lock;
    const QString path = runtimeFilePath(QStringLiteral("lock"), name);
    if (path.isEmpty())
        return lock;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return lock;
    // Polled: a blocking lock request has no time-out.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (setLock(fd, F_WRLCK, false) == 0) {
            lock.m_fd = fd;
            return lock;
        }
        if ((errno != EAGAIN && errno != EACCES) || deadline.hasExpired()) {
            ::close(fd);
            return lock;
        }
        QThread::msleep(20);
    }
}

void ExclusiveLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops the lock
    m_fd = -1;
}

} // namespace sys
