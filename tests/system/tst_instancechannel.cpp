// The window finder and the messages a second start sends, with a real server and client: the
// server on the test's event loop, clients on worker threads or in helper processes.
#include "fixtures.h"
#include "frames.h"
#include "helperprocess.h"

#include "platform/system/instancechannel.h"
#include "platform/system/instanceprotocol.h"
#include "platform/system/runtimedir.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace sys;
using namespace std::chrono_literals;

namespace {

const QString kClass = QStringLiteral("TTestWindowClass");
using CloseReply = RunningWindow::CloseReply;

template <typename T> bool isReady(const std::future<T>& future)
{
    return future.wait_for(0s) == std::future_status::ready;
}

// Runs a client call on its own thread while the test's event loop serves.
template <typename F> auto onClientThread(F call)
{
    return std::async(std::launch::async, std::move(call));
}

std::optional<bool> foregroundFromThread()
{
    std::optional<RunningWindow> window = RunningWindow::find(kClass);
    if (!window)
        return std::nullopt;
    return window->setForeground();
}

std::optional<CloseReply> closeFromThread()
{
    std::optional<RunningWindow> window = RunningWindow::find(kClass);
    if (!window)
        return std::nullopt;
    return window->sendClose();
}

} // namespace

class TestInstanceChannel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<InstanceServer> m_server;
    int m_foregrounds = 0;
    int m_closes = 0;

    void startServer(bool closeAnswer = true)
    {
        m_server = std::make_unique<InstanceServer>();
        m_server->onForeground = [this] { ++m_foregrounds; };
        m_server->onClose = [this, closeAnswer] {
            ++m_closes;
            return closeAnswer;
        };
        const auto listening = m_server->listen(kClass);
        QVERIFY2(listening, listening ? "" : qPrintable(listening.error().detail));
    }

    static QString socketPath() { return runtimeFilePath(QStringLiteral("window"), kClass); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void init()
    {
        m_foregrounds = 0;
        m_closes = 0;
    }

    void cleanup() { m_server.reset(); }

    void socketIsPrivate()
    {
        startServer();
        QCOMPARE(modeOf(socketPath()) & 077, mode_t(0));
        QCOMPARE(modeOf(m_runtime.path()), mode_t(0700));
    }

    void foregroundRequest()
    {
        startServer();
        auto result = onClientThread(foregroundFromThread);
        QTRY_VERIFY(isReady(result));
        QCOMPARE(result.get(), std::optional(true));
        QCOMPARE(m_foregrounds, 1);
        QCOMPARE(m_closes, 0);
    }

    void closeRequest_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("agrees") << true;
        QTest::newRow("refuses") << false;
    }

    void closeRequest()
    {
        QFETCH(bool, answer);
        startServer(answer);
        auto result = onClientThread(closeFromThread);
        QTRY_VERIFY(isReady(result));
        QCOMPARE(result.get(), std::optional(answer ? CloseReply::Agreed : CloseReply::Refused));
        QCOMPARE(m_closes, 1);
        QCOMPARE(m_foregrounds, 0);
    }

    // One found window takes several requests over its connection, in order.
    void severalRequestsOnOneConnection()
    {
        startServer(false);
        auto result = onClientThread([] {
            std::optional<RunningWindow> window = RunningWindow::find(kClass);
            return window && window->setForeground() && window->sendClose() == CloseReply::Refused &&
                   window->setForeground();
        });
        QTRY_VERIFY(isReady(result));
        QVERIFY(result.get());
        QCOMPARE(m_foregrounds, 2);
        QCOMPARE(m_closes, 1);
    }

    void noWindow()
    {
        QVERIFY(!RunningWindow::find(QStringLiteral("NoSuchClass")));
        // A closed server leaves its socket file; it refuses connections, which reads as no window.
        startServer();
        m_server->close();
        QVERIFY(QFile::exists(socketPath()));
        QVERIFY(!RunningWindow::find(kClass));
        // Listening again replaces the stale socket.
        QVERIFY(m_server->listen(kClass));
        auto result = onClientThread(foregroundFromThread);
        QTRY_VERIFY(isReady(result));
        QCOMPARE(result.get(), std::optional(true));
    }

    // A newer window of the class takes over the name, and the older one closing must not take
    // the newer one's socket with it.
    void newestWindowIsFound()
    {
        startServer();
        int newerForegrounds = 0;
        auto newer = std::make_unique<InstanceServer>();
        newer->onForeground = [&newerForegrounds] { ++newerForegrounds; };
        QVERIFY(newer->listen(kClass));
        m_server.reset();

        auto result = onClientThread(foregroundFromThread);
        QTRY_VERIFY(isReady(result));
        QCOMPARE(result.get(), std::optional(true));
        QCOMPARE(newerForegrounds, 1);
        QCOMPARE(m_foregrounds, 0);
    }

    void badFramesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const FrameRow& row : frameRows()) {
            if (row.status == channel::FrameCheck::Invalid)
                QTest::newRow(row.name) << row.bytes;
        }
    }

    // Each bad frame drops its connection without calling a handler; the server serves on.
    void badFramesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        startServer();
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(bytes);
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(socket.bytesAvailable(), 0);
        QCOMPARE(m_foregrounds + m_closes, 0);

        auto result = onClientThread(foregroundFromThread);
        QTRY_VERIFY(isReady(result));
        QCOMPARE(result.get(), std::optional(true));
    }

    void silentClientsDoNotBlock()
    {
        startServer();
        QLocalSocket silent;
        silent.connectToServer(socketPath());
        QVERIFY(silent.waitForConnected(5000));
        QLocalSocket halfway;
        halfway.connectToServer(socketPath());
        QVERIFY(halfway.waitForConnected(5000));
        halfway.write(channel::encodeRequest({channel::Command::Close}).first(6));
        halfway.flush();

        auto result = onClientThread(closeFromThread);
        QTRY_VERIFY(isReady(result));
        QCOMPARE(result.get(), std::optional(CloseReply::Agreed));
        QCOMPARE(m_closes, 1);
        QCOMPARE(silent.state(), QLocalSocket::ConnectedState);
        QCOMPARE(halfway.state(), QLocalSocket::ConnectedState);
    }

    // A close handler that opens a dialog runs a nested event loop: other senders are served
    // meanwhile, and the waiting sender gets its answer when the handler returns.
    void handlerWithNestedEventLoop()
    {
        startServer();
        std::future<std::optional<bool>> foreground;
        m_server->onClose = [&foreground] {
            foreground = onClientThread(foregroundFromThread);
            QEventLoop dialog;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
                if (isReady(foreground))
                    dialog.quit();
            });
            poll.start(10);
            dialog.exec();
            return true;
        };
        auto close = onClientThread(closeFromThread);
        QTRY_VERIFY(isReady(close));
        QCOMPARE(close.get(), std::optional(CloseReply::Agreed));
        QCOMPARE(foreground.get(), std::optional(true));
        QCOMPARE(m_foregrounds, 1);
    }

    // The close handler may tear the window (and the server) down before it returns.
    void serverDestroyedByHandler()
    {
        startServer();
        m_server->onClose = [this] {
            m_server.reset();
            return true;
        };
        auto result = onClientThread(closeFromThread);
        QTRY_VERIFY(isReady(result));
        QCOMPARE(result.get(), std::optional(CloseReply::Agreed));
        QVERIFY(!m_server);
    }

    // A window that closes its server on agreeing to close (as the player does) answers that
    // request and no other: senders waiting meanwhile are dropped unanswered, so that none of them
    // takes this window's answer for its own, and later ones find no window.
    void closedServerAnswersNothingMore()
    {
        startServer();
        m_server->onClose = [this] {
            ++m_closes;
            m_server->close();
            return true;
        };
        std::vector<std::unique_ptr<QLocalSocket>> senders;
        for (int i = 0; i < 3; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath());
            QVERIFY(socket->waitForConnected(5000));
            socket->write(channel::encodeRequest({channel::Command::Close}));
            socket->flush();
            senders.push_back(std::move(socket));
        }
        for (auto& socket : senders)
            QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
        int answered = 0;
        for (auto& socket : senders) {
            const QByteArray bytes = socket->readAll();
            if (bytes.isEmpty())
                continue;
            QCOMPARE(bytes, channel::encodeReply({channel::Command::Close, true}));
            ++answered;
        }
        QCOMPARE(answered, 1);
        QCOMPARE(m_closes, 1);
        QVERIFY(!RunningWindow::find(kClass));
    }

    // The reply goes to a sender that has gone: the server must survive the broken pipe.
    void senderGoneBeforeReply()
    {
        startServer();
        auto socket = std::make_unique<QLocalSocket>();
        m_server->onClose = [&socket] {
            socket->abort();
            return true;
        };
        socket->connectToServer(socketPath());
        QVERIFY(socket->waitForConnected(5000));
        socket->write(channel::encodeRequest({channel::Command::Close}));
        QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);

        auto result = onClientThread(foregroundFromThread);
        QTRY_VERIFY(isReady(result));
        QCOMPARE(result.get(), std::optional(true));
    }

    void otherProcess_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<CloseReply>("expected");
        QTest::newRow("agrees") << QStringLiteral("yes") << CloseReply::Agreed;
        QTest::newRow("refuses") << QStringLiteral("no") << CloseReply::Refused;
        QTest::newRow("dies while handling") << QStringLiteral("die") << CloseReply::NoAnswer;
    }

    // Server in another process; the calls block this thread, as in a second start.
    void otherProcess()
    {
        QFETCH(QString, answer);
        QFETCH(CloseReply, expected);
        HelperProcess server({QStringLiteral("server"), kClass, answer});
        QCOMPARE(server.nextLine(), QStringLiteral("listening"));
        std::optional<RunningWindow> window = RunningWindow::find(kClass);
        QVERIFY(window);
        QVERIFY(window->setForeground());
        QCOMPARE(server.nextLine(), QStringLiteral("foreground"));
        QCOMPARE(window->sendClose(), expected);
        QCOMPARE(server.nextLine(), QStringLiteral("close"));
        if (answer == QLatin1String("die")) {
            QVERIFY(server.process().waitForFinished(20000));
            QCOMPARE(server.process().exitCode(), 3);
            QVERIFY(!window->setForeground());
        } else {
            QVERIFY(server.finish());
        }
    }

    void otherUserIsDropped()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a client as another user");
        startServer();
        // Open the way in for the other user; the server's own check must still refuse it. (The
        // path first: an open folder is no runtime directory any more.)
        const QString path = socketPath();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0711) == 0);
        HelperProcess client({QStringLiteral("raw"), path}, [] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
        // The server runs on this thread: wait with the event loop turning.
        QTRY_VERIFY_WITH_TIMEOUT(
            client.process().canReadLine() || client.process().state() == QProcess::NotRunning, 20000);
        const QString result = client.nextLine();
        QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700) == 0);
        QCOMPARE(result, QStringLiteral("dropped"));
        QCOMPARE(m_foregrounds, 0);
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
