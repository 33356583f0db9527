// A network address that never answers: opening it gives up after a bounded wait with the
// player's message, and a close asked for meanwhile is carried out.
#include "fixtures.h"
#include "modalwatcher.h"
#include "windowtest.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Takes every connection and never says a word.
class MuteServer
{
public:
    MuteServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                m_kept.push_back(s);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return int(m_kept.size()); }

private:
    QTcpServer m_server;
    std::vector<QTcpSocket*> m_kept; // children of the server
};

// Listens but never accepts, its queue filled by connections of its own: a further client's
// connect is never answered (the kernel drops its handshake).
class DeafServer
{
public:
    DeafServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        // A backlog of 0 still queues one connection; two more fill whatever is left.
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len);
            m_fillers.push_back(fd);
        }
    }
    DeafServer(const DeafServer&) = delete;
    DeafServer& operator=(const DeafServer&) = delete;
    ~DeafServer()
    {
        for (int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

// Records the longest time the UI thread did not run its event loop.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_clock.start();
        startTimer(20);
    }
    qint64 longest() const { return m_longest; }

protected:
    void timerEvent(QTimerEvent*) override { m_longest = std::max(m_longest, m_clock.restart()); }

private:
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace

class TestNetFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unansweredAddress_data()
    {
        QTest::addColumn<bool>("accepts");
        QTest::newRow("accepts, never answers") << true;
        QTest::newRow("never accepts") << false;
    }
    void unansweredAddress()
    {
        QFETCH(bool, accepts);
        std::unique_ptr<MuteServer> mute;
        std::unique_ptr<DeafServer> deaf;
        quint16 port = 0;
        if (accepts) {
            mute = std::make_unique<MuteServer>();
            port = mute->port();
        } else {
            deaf = std::make_unique<DeafServer>();
            port = deaf->port();
        }
        QVERIFY(port != 0);
        const QString url = QStringLiteral("http://127.0.0.1:%1/movie.mp4").arg(port);

        WindowFixture fx;
        const QString kept = fixturePath("clip_b.mp4");
        WindowFixture::writeFile(fx.listPath(), WindowFixture::listBytes({url, kept}));
        ModalWatcher watcher;
        auto w = fx.create();
        QSignalSpy closed(w.get(), &MainWindow::closed);
        StallMeter stalls;
        w->controls().playlistBox->setCurrentIndex(0);
        // The user closes the window while the address is tried: the request waits in the
        // queue like any other until the window gets to it.
        QMetaObject::invokeMethod(w.get(), &QWidget::close, Qt::QueuedConnection);
        QElapsedTimer opening;
        opening.start();
        w->playCurrentEntry();
        qInfo("selectPlay returned after %lld ms", opening.elapsed());

        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.texts.isEmpty(), 60000);
        qInfo("message after %lld ms", clock.elapsed());
        QCOMPARE(watcher.texts.join(QLatin1Char('\n')), url + QStringLiteral("\rは開けません"));
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!w->isVisible());
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{kept});
        QCOMPARE(WindowFixture::readFile(fx.listPath()), WindowFixture::listBytes({kept}));
        QVERIFY(WindowFixture::readFile(fx.iniPath()).contains("[video]"));
        if (mute)
            QVERIFY(mute->connections() > 0);
        qInfo("longest time the window did not answer: %lld ms", stalls.longest());
        w.reset();
    }
};

QTEST_MAIN(TestNetFaults)
#include "tst_netfaults.moc"
