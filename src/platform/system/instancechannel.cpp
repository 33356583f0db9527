#include "instancechannel.h"

#include "runtimedir.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace sys {

namespace {

// More simultaneous connections than a few starts in a row would open means something is wrong.
constexpr int kMaxPeers = 32;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

base::Unexpected<ListenError> socketFailure(QString detail)
{
    return base::Unexpected{ListenError{ListenError::Kind::SocketFailed, std::move(detail)}};
}

bool fillAddress(sockaddr_un& address, const QByteArray& path)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), path.size());
    return true;
}

} // namespace

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer()
{
    // A peer whose handler is still running (this destructor was reached from inside it) keeps
    // its socket: serve() sends the reply and deletes it once the handler returns.
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it) {
        if (it->busy)
            it.key()->setParent(nullptr);
    }
}

base::Expected<void, ListenError> InstanceServer::listen(const QString& className)
{
    close();
    const QString path = runtimeFilePath(QStringLiteral("window"), className);
    if (path.isEmpty())
        return base::Unexpected{ListenError{ListenError::Kind::NoRuntimeDirectory,
                                            QStringLiteral("no private runtime directory")}};
    // Bind under a temporary name and rename it into place: the rename replaces a stale socket
    // atomically, and QLocalServer, which deletes the path it was bound to when it closes, then
    // never deletes a socket a newer window has put at the real name.
    const QByteArray finalName = QFile::encodeName(path);
    const QByteArray tempName = finalName + '.' + QByteArray::number(::getpid()) + '.' +
                                QByteArray::number(QRandomGenerator::global()->generate(), 16);
    sockaddr_un address;
    if (!fillAddress(address, tempName))
        return base::Unexpected{ListenError{ListenError::Kind::PathTooLong,
                                            path + QStringLiteral(": path too long for a socket")}};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return socketFailure(systemError());
    ::unlink(tempName.constData());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(tempName.constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        const QString reason = systemError();
        ::close(fd);
        ::unlink(tempName.constData());
        return socketFailure(path + QStringLiteral(": ") + reason);
    }
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(fd)) { // takes the descriptor, also on failure
        ::unlink(tempName.constData());
        return socketFailure(server->errorString());
    }
    // On failure `server` closes and removes the temporary name.
    if (::rename(tempName.constData(), finalName.constData()) != 0)
        return socketFailure(path + QStringLiteral(": ") + systemError());
    connect(server.get(), &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
    m_server = std::move(server);
    return {};
}

// The socket file stays behind: removing it could remove a newer window's socket that replaced it
// a moment ago. A stale one refuses connections, which reads as "no window".
void InstanceServer::close()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    // A sender still waiting learns that this window has gone, and can look for the one that
    // follows it; an answer from a window that is closing would mislead it.
    const QList<QLocalSocket*> sockets = m_peers.keys();
    for (QLocalSocket* socket : sockets) {
        if (!m_peers.value(socket).busy)
            dropPeer(socket);
    }
}

bool InstanceServer::isListening() const
{
    return m_server && m_server->isListening();
}

void InstanceServer::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        socket->setParent(this);
        if (m_peers.size() >= kMaxPeers || !peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_peers.insert(socket, Peer{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { peerGone(socket); });
    }
}

void InstanceServer::serve(QLocalSocket* socket)
{
    QPointer<InstanceServer> self(this);
    QPointer<QLocalSocket> guard(socket);
    for (;;) {
        auto peer = m_peers.find(socket);
        if (peer == m_peers.end() || peer->busy)
            return; // the running handler's loop picks up what arrives meanwhile
        if (!m_server) {
            dropPeer(socket); // closed: nothing more is answered
            return;
        }
        // Never buffer more than one frame's worth; the check below refuses anything longer.
        peer->buffer += socket->read(channel::kMaxFrameSize - peer->buffer.size());
        const channel::FrameCheck check = channel::checkFrame(peer->buffer, false);
        if (check.status == channel::FrameCheck::Invalid) {
            dropPeer(socket);
            return;
        }
        if (check.status == channel::FrameCheck::Incomplete) {
            if (socket->state() != QLocalSocket::ConnectedState)
                dropPeer(socket);
            return;
        }
        const std::optional<channel::Request> request =
            channel::decodeRequest(QByteArrayView(peer->buffer).first(check.size));
        peer->buffer.remove(0, check.size);
        peer->busy = true;

        const bool answer = runHandler(request->command); // may re-enter the event loop or delete us

        if (!guard)
            return;
        socket->write(channel::encodeReply({request->command, answer}));
        socket->flush();
        if (!self) {
            // The server went away inside the handler and left this socket to us.
            socket->disconnectFromServer();
            socket->deleteLater();
            return;
        }
        peer = m_peers.find(socket);
        if (peer == m_peers.end())
            return;
        if (!m_server) {
            // Closed inside the handler: this reply is the last; let it drain, then hang up.
            m_peers.erase(peer);
            socket->disconnect(this);
            socket->disconnectFromServer();
            socket->deleteLater();
            return;
        }
        peer->busy = false;
        if (socket->state() != QLocalSocket::ConnectedState && socket->bytesAvailable() == 0) {
            dropPeer(socket);
            return;
        }
    }
}

bool InstanceServer::runHandler(channel::Command command)
{
    // Copies: the handler may destroy this object, and with it the members it runs from.
    try {
        if (command == channel::Command::Foreground) {
            const std::function<void()> handler = onForeground;
            if (!handler)
                return false;
            handler();
            return true;
        }
        const std::function<bool()> handler = onClose;
        return handler ? handler() : false;
    } catch (const std::exception& e) {
        // The handlers throw nothing of their own; what the standard library or Qt may throw
        // (memory) stops here instead of crossing the socket's signal.
        qWarning("InstanceServer: request handler failed: %s", e.what());
    }
    return false;
}

void InstanceServer::peerGone(QLocalSocket* socket)
{
    const auto peer = m_peers.constFind(socket);
    if (peer != m_peers.cend() && !peer->busy)
        dropPeer(socket);
}

void InstanceServer::dropPeer(QLocalSocket* socket)
{
    m_peers.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace sys
