/*
 * Connects a second start to the running window's socket and trades one request frame for one
 * reply frame at a time, blocking the caller. A connection is handed out only once it is up and
 * its peer has passed the same-user check. Both requests go through exchange(), which keeps the
 * connection after a matching reply and aborts it otherwise, so later requests on it then fail at
 * once.
 */
#include "instancechannel.h"

#include "runtimedir.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace sys {

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kForegroundTimeoutMs = 5000;

} // namespace

RunningWindow::RunningWindow(std::unique_ptr<QLocalSocket> socket) : m_socket(std::move(socket)) {}
// Defaulted here because the header only forward-declares QLocalSocket, and deleting it needs the
// full type.
RunningWindow::~RunningWindow() = default;
RunningWindow::RunningWindow(RunningWindow&& other) noexcept = default;
RunningWindow& RunningWindow::operator=(RunningWindow&& other) noexcept = default;

std::optional<RunningWindow> RunningWindow::find(const QString& className)
{
    const QString path = runtimeFilePath(QStringLiteral("window"), className);
    if (path.isEmpty())
        return std::nullopt;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(kConnectTimeoutMs) || !peerIsSameUser(socket->socketDescriptor()))
        return std::nullopt;
    return RunningWindow(std::move(socket));
}

bool RunningWindow::setForeground()
{
    // No reply and a reply of false come out the same here; sendClose() keeps them apart.
    return exchange(channel::Command::Foreground, kForegroundTimeoutMs).value_or(false);
}

RunningWindow::CloseReply RunningWindow::sendClose()
{
    const std::optional<bool> answer = exchange(channel::Command::Close, -1);
    if (!answer)
        return CloseReply::NoAnswer;
    return *answer ? CloseReply::Agreed : CloseReply::Refused;
}

// Sends one request and waits for its reply. Any failure closes the connection: after a time-out a
// late reply could otherwise be taken for the answer to the next request.
std::optional<bool> RunningWindow::exchange(channel::Command command, int timeoutMs)
{
    // The socket is null after this object has been moved from.
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    // One deadline covers the whole exchange: with 5000 ms, half a frame arriving after 3000
    // leaves 2000 for the rest.
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                : QDeadlineTimer(timeoutMs));
    m_socket->write(channel::encodeRequest({command}));
    QByteArray buffer;
    for (;;) {
        m_socket->flush();
        if (m_socket->bytesAvailable() > 0)
            buffer += m_socket->read(channel::kMaxFrameSize - buffer.size());
        const channel::FrameCheck check = channel::checkFrame(buffer, true);
        if (check.status == channel::FrameCheck::Complete) {
            const std::optional<channel::Reply> reply = channel::decodeReply(buffer);
            if (reply && reply->command == command)
                return reply->answer;
            break;
        }
        if (check.status == channel::FrameCheck::Invalid)
            break;
        // Unread bytes go before the state check, since a reply can arrive together with the
        // hang-up.
        if (m_socket->bytesAvailable() > 0)
            continue;
        if (m_socket->state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            break;
        // Returns false at once when the peer has gone; data that came with the close is read above.
        if (!m_socket->waitForReadyRead(int(deadline.remainingTime())) && m_socket->bytesAvailable() == 0 &&
            m_socket->state() != QLocalSocket::ConnectedState)
            break;
    }
    m_socket->abort();
    return std::nullopt;
}

} // namespace sys
