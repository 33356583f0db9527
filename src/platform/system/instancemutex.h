#pragma once

#include <QString>

namespace sys {

// A named mutex created with initial ownership, as used for "one instance per user session".
//
// The name exists as long as any process holds a handle to it, owner or not. Each holder keeps a
// shared open-file-description lock on a lock file named after the mutex in the runtime directory;
// the kernel drops the lock when the holder closes it or dies, so a killed instance leaves nothing
// stale behind. Creating tries an exclusive lock first: getting it means no one else holds the name.
// The lock file itself is never removed: unlinking it would let a later process lock a new file
// while an older holder still locks the old one.
class InstanceMutex
{
public:
    InstanceMutex() = default;
    ~InstanceMutex();
    InstanceMutex(InstanceMutex&& other) noexcept;
    InstanceMutex& operator=(InstanceMutex&& other) noexcept;
    InstanceMutex(const InstanceMutex&) = delete;
    InstanceMutex& operator=(const InstanceMutex&) = delete;

    static InstanceMutex create(const QString& name);

    // False when the mutex could not be created; the caller then runs unprotected.
    bool isValid() const { return m_fd >= 0; }
    // True when another handle to this name existed at creation (ERROR_ALREADY_EXISTS).
    bool alreadyExists() const { return m_alreadyExists; }
    // True while this handle owns the mutex (it created the name and has not released it).
    bool isOwner() const { return m_owner; }
    QString errorString() const { return m_error; }

    // Gives up ownership; the handle stays open so the name still exists. No-op for non-owners.
    void release();
    // Closes the handle; the name disappears once no process holds one.
    void close();

private:
    int m_fd = -1;
    bool m_alreadyExists = false;
    bool m_owner = false;
    QString m_error;
};

// A named lock that one handle at a time holds: an exclusive open-file-description lock on a lock
// file named after it in the runtime directory, which the kernel drops when its holder closes it
// or dies. The lock file is never removed, for the same reason as the mutex's.
class ExclusiveLock
{
public:
    ExclusiveLock() = default;
    ~ExclusiveLock();
    ExclusiveLock(ExclusiveLock&& other) noexcept;
    ExclusiveLock& operator=(ExclusiveLock&& other) noexcept;
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    // Waits up to `timeoutMs` for the lock; an empty handle when it did not come (or cannot be
    // had at all).
    static ExclusiveLock acquire(const QString& name, int timeoutMs);

    bool isHeld() const { return m_fd >= 0; }
    void unlock();

private:
    int m_fd = -1;
};

} // namespace sys
