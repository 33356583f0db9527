#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// An HTTP server on a thread of its own (a player's open waits on the UI thread) that offers one
// file: every request is answered with the whole length announced and no ranges. The first
// `heldAt` bytes go at once; the rest up to `cutAt` only after release(), and the connection is
// then dropped. A player reading it meets a source that fails part-way through, as a download
// that breaks off, at a moment the test chooses.
class CutOffServer
{
public:
    CutOffServer(QByteArray content, qsizetype heldAt, qsizetype cutAt);
    // Lets the held connections go on to the cut.
    void release();
    ~CutOffServer();
    CutOffServer(const CutOffServer&) = delete;
    CutOffServer& operator=(const CutOffServer&) = delete;

    // 0 when the server could not listen.
    quint16 port() const { return m_port; }
    QString url(const QString& name) const;
    int requests() const { return m_requests.load(); }

private:
    void serve();

    QByteArray m_content;
    qsizetype m_cutAt;
    int m_listener = -1;
    quint16 m_port = 0;
    qsizetype m_heldAt;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
