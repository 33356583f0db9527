/*
 * Serves a truncated HTTP answer from one background thread. The constructor listens and starts
 * serve(), which handles one client at a time, so a second request waits while the first is held.
 * release() and the destructor signal that thread through atomic flags, which it polls.
 */
#include "cutoffserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Members initialize in declaration order, m_content, m_cutAt, m_heldAt, and each clamp reads the
// one before: 1000 bytes with heldAt 800 and cutAt 600 give 600 for both.
CutOffServer::CutOffServer(QByteArray content, qsizetype heldAt, qsizetype cutAt)
    : m_content(std::move(content)), m_cutAt(std::min(cutAt, m_content.size())),
      m_heldAt(std::min(heldAt, m_cutAt))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one, which getsockname() reads back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
}

CutOffServer::~CutOffServer()
{
    m_stopping = true;
    // Joining comes before the close, so serve() never polls a closed descriptor.
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void CutOffServer::release()
{
    m_released = true;
}

QString CutOffServer::url(const QString& name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

void CutOffServer::serve()
{
    while (!m_stopping) {
        pollfd ready{m_listener, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_requests;
        // The request itself does not matter: every one gets the same answer.
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        // The length is that of the whole content, so a client can tell that a shorter body was
        // cut off.
        const QByteArray head =
            QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                              "Accept-Ranges: none\r\nConnection: close\r\nContent-Length: ") +
            QByteArray::number(m_content.size()) + "\r\n\r\n";
        const QByteArray answer = head + m_content.left(m_cutAt);
        const qsizetype held = head.size() + m_heldAt;
        for (qsizetype sent = 0; sent < answer.size() && !m_stopping;) {
            if (sent >= held && !m_released) {
                ::usleep(10000);
                continue;
            }
            const qsizetype end = m_released ? answer.size() : held;
            // Without MSG_NOSIGNAL, a client that hangs up early would raise SIGPIPE and by
            // default end the test process.
            const ssize_t n = ::send(client, answer.constData() + sent, size_t(end - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ::close(client);
    }
}
