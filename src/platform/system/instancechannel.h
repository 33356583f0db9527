#pragma once

#include "instanceprotocol.h"
#include "platform/base/expected.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// The running instance's window, as a second start sees it: found by its window class, sent
// messages over a local socket named after the class in the user's private runtime directory.
// Both ends drop peers of another user. The frames are in instanceprotocol.h.
namespace sys {

// Why a window could not be published. Nothing shows it: the window then runs as one that later
// starts do not find; `detail` (the path and the system's reason) is for logs and tests.
struct ListenError
{
    enum class Kind
    {
        NoRuntimeDirectory,
        PathTooLong,  // the socket's path does not fit a socket address
        SocketFailed, // making, binding or putting the socket in place failed
    };
    Kind kind = Kind::SocketFailed;
    QString detail;
};

// The window's side. Event driven on the thread that owns it (the UI thread): a client that sends
// nothing, or half a frame, holds only its own connection. A malformed, oversized or unknown frame
// drops its connection without calling a handler.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Publishes the window under `className`, replacing a stale socket (or an older window of the
    // same class: the newest window is the one a later start finds).
    base::Expected<void, ListenError> listen(const QString& className);
    // Stops serving, as a window that has gone: new connections are refused (which reads as no
    // window), and requests not answered yet, other than the one whose handler is running, are
    // dropped unanswered.
    void close();
    bool isListening() const;

    // Called synchronously for each request; the reply is sent after the handler returns, so a
    // sender waits for its whole run. A handler may close or destroy the server: the reply still
    // goes out. Without a handler the answer is false.
    std::function<void()> onForeground;
    std::function<bool()> onClose;

private:
    struct Peer
    {
        QByteArray buffer;
        bool busy = false; // a handler for this peer is running (possibly in a nested event loop)
    };

    void acceptConnections();
    void serve(QLocalSocket* socket);
    void peerGone(QLocalSocket* socket);
    void dropPeer(QLocalSocket* socket);
    bool runHandler(channel::Command command);

    std::unique_ptr<QLocalServer> m_server;
    QHash<QLocalSocket*, Peer> m_peers;
};

// The second start's side: a connection to one running window, like a window handle. Blocking
// calls, usable before the caller has an event loop.
class RunningWindow
{
public:
    ~RunningWindow();
    RunningWindow(RunningWindow&& other) noexcept;
    RunningWindow& operator=(RunningWindow&& other) noexcept;

    // nullopt when no window of that class answers: none published, a stale socket, another user.
    static std::optional<RunningWindow> find(const QString& className);

    // Asks the window to raise and activate itself; waits a bounded time for the acknowledgement.
    bool setForeground();
    // How a window met a close request.
    enum class CloseReply
    {
        Agreed,   // it has closed
        Refused,  // it stays open
        NoAnswer, // it went without answering: its process ended, or it was already closing
    };
    // Asks the window to close and waits, without a time-out, until it has handled the request or
    // has gone.
    CloseReply sendClose();

private:
    explicit RunningWindow(std::unique_ptr<QLocalSocket> socket);
    std::optional<bool> exchange(channel::Command command, int timeoutMs);

    std::unique_ptr<QLocalSocket> m_socket;
};

} // namespace sys
