#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the test with a clear message when the UI thread has not left a block within a bound: a
// frozen window otherwise shows only as the test's time-out.
class UiWatchdog
{
public:
    explicit UiWatchdog(const QByteArray& what, std::chrono::seconds bound = std::chrono::seconds(30))
        : m_what(what), m_thread([this, bound] { watch(bound); })
    {}
    ~UiWatchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    UiWatchdog(const UiWatchdog&) = delete;
    UiWatchdog& operator=(const UiWatchdog&) = delete;

private:
    // Watchdog thread.
    void watch(std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        if (!m_wake.wait_for(lock, bound, [this] { return m_done; }))
            qFatal("the window did not answer for %lld s: %s", qlonglong(bound.count()), m_what.constData());
    }

    QByteArray m_what;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};
