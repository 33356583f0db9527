// The screen stays on while a picture plays: the window asks the session's screen-saver service
// (a stand-in process on the test's private bus, which records every call and its caller) and
// gives the hold back on every way playback of a picture ends.
#include "fakeservice.h"
#include "modalwatcher.h"
#include "players.h"
#include "windowtest.h"

#include "platform/system/screensaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

using Holder = sys::ScreenSaverInhibitor::Holder;

namespace {

// This process's name on the bus, as the service sees its calls.
QString me()
{
    return QDBusConnection::sessionBus().baseService();
}

QString cookieOf(const QString& line)
{
    return line.section(QLatin1Char(' '), 1, 1);
}

// The service's record of this process's calls as it stands once every message this process
// sent before has reached it: one connection keeps its messages in order.
QStringList recordNow()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Calls")));
    QStringList mine;
    for (const QString& line : reply.arguments().value(0).toStringList()) {
        if (line.section(QLatin1Char(' '), 2, 2) == me())
            mine << line;
    }
    return mine;
}

} // namespace

class TestScreenSaver : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

    enum Action
    {
        Pause,
        Stop,
        FileEndsIntoSoundOnly,
        LastEntryRemoved,
        WindowClosed
    };

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fx.reset(); }

    void heldWhileAPicturePlaysUntil_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("action");
        const QString clip = fixturePath("clip60.mp4");
        QTest::newRow("pause") << QStringList{clip} << int(Pause);
        QTest::newRow("stop") << QStringList{clip} << int(Stop);
        // The last argument plays; at its end the list wraps to the sound-only first entry.
        QTest::newRow("end into a sound-only file")
            << QStringList{fixturePath("audio.m4a"), fixturePath("clip_b.mp4")} << int(FileEndsIntoSoundOnly);
        QTest::newRow("file closed with its entry") << QStringList{clip} << int(LastEntryRemoved);
        QTest::newRow("window closed") << QStringList{clip} << int(WindowClosed);
    }

    void heldWhileAPicturePlaysUntil()
    {
        QFETCH(QStringList, files);
        QFETCH(int, action);
        FakeScreenSaverProcess service;
        QVERIFY(service.isReady());
        ModalWatcher answer(QMessageBox::Yes);
        auto w = m_fx->create(files);
        QVERIFY(w->player().isPlaying());
        QTRY_COMPARE(service.calls("inhibit", me()).size(), 1);
        // The service records the call before its answer reaches the window.
        QTRY_COMPARE(w->screenSaver()->holder(), Holder::Service);
        const QString cookie = cookieOf(service.calls("inhibit", me()).first());

        switch (action) {
        case Pause:
            w->pause();
            break;
        case Stop:
            w->stop();
            break;
        case FileEndsIntoSoundOnly:
            QTRY_COMPARE_WITH_TIMEOUT(w->player().path(), files.first(), 15000);
            QVERIFY(w->player().isPlaying());
            break;
        case LastEntryRemoved:
            w->removeEntry();
            QVERIFY(!w->player().isOpen());
            break;
        case WindowClosed:
            w.reset();
            break;
        }
        const QStringList released{QStringLiteral("uninhibit %1 %2 known").arg(cookie, me())};
        QTRY_COMPARE(service.calls("uninhibit", me()), released);
        // Held once, given back once.
        QCOMPARE(recordNow().size(), 2);
    }

    void soundOnlyNeverHoldsTheScreen()
    {
        FakeScreenSaverProcess service;
        QVERIFY(service.isReady());
        auto w = m_fx->create({fixturePath("audio.m4a")});
        QVERIFY(w->player().isPlaying());
        w->pause();
        w->play();
        QVERIFY(w->player().isPlaying());
        QCOMPARE(recordNow(), QStringList());
        QCOMPARE(w->screenSaver()->holder(), Holder::Nobody);
    }

    // Changes made before the service answered Inhibit: the cookie is given back when it
    // arrives if the last word was to release, and kept if it was to hold.
    void changedWhileTheCallIsPending_data()
    {
        QTest::addColumn<bool>("playAgain");
        QTest::newRow("paused") << false;
        QTest::newRow("paused and played again") << true;
    }

    void changedWhileTheCallIsPending()
    {
        QFETCH(bool, playAgain);
        FakeScreenSaverProcess service;
        QVERIFY(service.isReady());
        auto w = m_fx->create();
        // All in one turn of the loop: the answer cannot have been read in between.
        QVERIFY(w->addToPlaylist(fixturePath("clip60.mp4")));
        w->playCurrentEntry();
        QVERIFY(w->player().isPlaying());
        w->pause();
        if (playAgain)
            w->play();

        QTRY_COMPARE(service.calls("inhibit", me()).size(), 1);
        const QString cookie = cookieOf(service.calls("inhibit", me()).first());
        if (playAgain) {
            QTRY_COMPARE(w->screenSaver()->holder(), Holder::Service);
            QCOMPARE(recordNow().size(), 1);
        } else {
            QTRY_COMPARE(service.calls("uninhibit", me()),
                         QStringList{QStringLiteral("uninhibit %1 %2 known").arg(cookie, me())});
            QCOMPARE(w->screenSaver()->holder(), Holder::Nobody);
        }
    }

    // A service that never answers: the window goes on meanwhile, and closes.
    void unansweredServiceDoesNotHoldTheWindow()
    {
        FakeScreenSaverProcess service({QStringLiteral("--never-answer")});
        QVERIFY(service.isReady());
        auto w = m_fx->create({fixturePath("clip60.mp4")});
        QTRY_COMPARE(service.calls("inhibit", me()).size(), 1);
        // Its position display moves on, and its commands act at once.
        const QString shown = w->statusText(1);
        QTRY_VERIFY(w->statusText(1) != shown);
        w->pause();
        QVERIFY(w->player().isPaused());
        w->play();
        QVERIFY(w->player().isPlaying());
        QCOMPARE(w->screenSaver()->holder(), Holder::Nobody);
        w.reset();
        // Nothing was held, so nothing was given back.
        for (const QString& line : recordNow())
            QVERIFY2(line.startsWith(QLatin1String("inhibit - ")), qPrintable(line));
    }

    // A player killed while it holds the screen: the service sees it leave the bus, which is
    // how a desktop's service knows to drop its hold.
    void killedPlayerLeavesTheBus()
    {
        FakeScreenSaverProcess service;
        QVERIFY(service.isReady());
        PlayerProcesses players;
        QVERIFY(players.isValid());
        QVERIFY(writeFile(players.filePath("kinovue.ini"), "[keikoku]\r\nOnOff=0\r\n"));
        QProcess& player = *players.start({fixturePath("clip60.mp4")});
        QVERIFY(player.error() != QProcess::FailedToStart);

        QTRY_VERIFY_WITH_TIMEOUT(service.lines().filter(QStringLiteral(" Kinovue")).size() == 1, 20000);
        const QString caller = service.lines().filter(QStringLiteral(" Kinovue")).first().section(' ', 2, 2);
        QVERIFY(caller != me());
        player.kill();
        QVERIFY(player.waitForFinished());
        QTRY_VERIFY(service.lines().contains(QStringLiteral("gone ") + caller));
        QCOMPARE(service.calls("uninhibit", caller), QStringList());
    }
};

QTEST_MAIN(TestScreenSaver)
#include "tst_screensaver.moc"
