// The desktop's media controls: a client on a bus connection of its own drives the window
// through every method and property of the two MPRIS interfaces and reads what it announces;
// the window's buttons, bars, list and dials follow. Real player processes show that only the
// running instance holds the name.
#include "modalwatcher.h"
#include "mprisclient.h"
#include "players.h"
#include "windowtest.h"

#include "app/desktopbridge.h"
#include "desktop/mediacontrols.h"
#include "platform/system/screensaver.h"
#include "widgets/knob.h"

#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <cmath>

namespace {

// MPRIS counts positions, lengths and seeks in microseconds while the player counts in seconds, so
// values are scaled by this before they are compared. Second / 10 in the checks below is a
// tolerance of a tenth of a second.
constexpr qlonglong Second = 1000000;

// The flags are tested in order, so `playing` decides first. Both false means stopped, which is
// how the Stop row of transport_data() is written.
QString status(bool playing, bool paused)
{
    return playing  ? QStringLiteral("Playing")
           : paused ? QStringLiteral("Paused")
                    : QStringLiteral("Stopped");
}

// Rounds to the nearest microsecond instead of truncating: a product of a fractional duration can
// land just below the whole number, and nothingOpen() compares the track length exactly.
qlonglong micros(double seconds)
{
    return std::llround(seconds * Second);
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row. The client's
// lists of changes and seeks therefore start empty each time, and the counts compared below belong
// to one row alone.
class TestMpris : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<MprisClient> m_client;

    // A window with `files` (the last plays), its controls published and owning their name.
    std::unique_ptr<MainWindow> start(const QStringList& files)
    {
        // The files are opened before the controls are published, so this first opening is not
        // meant to show up among the announcements. nextAndPrevious() depends on that: it expects
        // exactly as many changes as moves.
        auto w = m_fx->create(files);
        if (!w->publishMediaControls())
            qWarning("no session bus");
        // The player runs in the test's own process, so the owner must be this process id;
        // ownerPid() gives 0 while nobody holds the name. The plain QTRY_VERIFY cannot stand here,
        // because on failure it returns without a value and this function has to return the
        // window.
        QTRY_VERIFY_NO_RETURN(m_client->ownerPid() == uint(QCoreApplication::applicationPid()));
        return w;
    }

    MprisClient& client() { return *m_client; }
    // Each read is a round trip over the bus that runs the event loop while it waits, so the
    // window may carry out pending work before the value comes back.
    QVariant player(const char* name) { return client().get(MprisClient::Player, QString::fromLatin1(name)); }
    QVariantMap metadata() { return player("Metadata").toMap(); }
    void callPlayer(const char* method, const QVariantList& args = {})
    {
        // A request is answered before the window acts on it, so a reply only shows that the call
        // was accepted. Tests wait for the effect with QTRY checks. A failed check leaves only
        // this helper; the calling test goes on with the failure recorded.
        const QDBusMessage reply = client().call(MprisClient::Player, QString::fromLatin1(method), args);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<WindowFixture>();
        m_client = std::make_unique<MprisClient>();
    }
    void cleanup()
    {
        // The client drops its subscriptions and closes its connection before the fixture goes.
        // The windows are gone by then, since each test holds its own in a local variable.
        m_client.reset();
        m_fx.reset();
    }

    void rootInterface()
    {
        auto w = start({});
        MprisClient& c = client();
        QCOMPARE(c.get(MprisClient::Root, "Identity").toString(), QStringLiteral("Kinovue"));
        QCOMPARE(c.get(MprisClient::Root, "DesktopEntry").toString(), QStringLiteral("kinovue"));
        QCOMPARE(c.get(MprisClient::Root, "CanQuit").toBool(), true);
        QCOMPARE(c.get(MprisClient::Root, "CanRaise").toBool(), true);
        QCOMPARE(c.get(MprisClient::Root, "HasTrackList").toBool(), false);
        QVERIFY(c.get(MprisClient::Root, "SupportedUriSchemes").toStringList().contains("file"));
        const QStringList types = c.get(MprisClient::Root, "SupportedMimeTypes").toStringList();
        QVERIFY(types.contains("video/mp4") && types.contains("audio/mp4"));

        w->showMinimized();
        // Minimising may take effect only after some turns of the event loop. Without this wait
        // Raise could arrive while the window is still up, and the check after it would prove
        // nothing.
        QTRY_VERIFY(w->isMinimized());
        QCOMPARE(c.call(MprisClient::Root, "Raise").type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(!w->isMinimized());

        // The spy has to exist before Quit is sent: the call runs the event loop while it waits
        // for its answer, and the window could already close in that time.
        QSignalSpy closed(w.get(), &MainWindow::closed);
        QCOMPARE(c.call(MprisClient::Root, "Quit").type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(closed.size(), 1);
        // The window object is still alive in `w` here, so the name has to be given up by closing
        // the window, not by destroying it.
        QVERIFY(!w->isVisible());
        // A closed window gives the name back.
        QTRY_COMPARE(c.ownerPid(), 0u);
    }

    void nothingOpen()
    {
        auto w = start({});
        QCOMPARE(player("PlaybackStatus").toString(), QStringLiteral("Stopped"));
        // MPRIS reserves this path for "no track". The value arrives as an object path, not as a
        // string, which is why it is taken out as QDBusObjectPath.
        QCOMPARE(metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
        for (const char* name : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"})
            QVERIFY2(!player(name).toBool(), name);
        // Unlike the abilities above, CanControl does not depend on an open file: in MPRIS it
        // tells whether the player can be controlled at all.
        QCOMPARE(player("CanControl").toBool(), true);
        QCOMPARE(player("Position").toLongLong(), 0);
        // These limits are the ends of the rate dial, which counts in tenths: 0.1 is position 1
        // and 5.0 is position 50, as the rows of volumeAndRate_data() show.
        QCOMPARE(player("MinimumRate").toDouble(), 0.1);
        QCOMPARE(player("MaximumRate").toDouble(), 5.0);
        // Methods with nothing to act on do nothing.
        for (const char* method : {"Play", "PlayPause", "Next", "Previous", "Stop"})
            callPlayer(method);
        QCOMPARE(player("PlaybackStatus").toString(), QStringLiteral("Stopped"));
        // An open file that was stopped also reads as Stopped on the bus, so the player itself is
        // asked to show that none of the methods opened anything.
        QCOMPARE(w->player().state(), media::PlayerState::Closed);

        // Opening a file announces the track and what can now be done.
        QVERIFY(w->addToPlaylist(fixturePath("clip_b.mp4")));
        w->playCurrentEntry();
        // From here on the values come from the announcements, not from reads. A property that was
        // never announced gives an invalid value, which turns into false or an empty string and
        // fails the checks.
        QTRY_COMPARE(client().lastChange("PlaybackStatus").toString(), QStringLiteral("Playing"));
        for (const char* name : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"})
            QVERIFY2(client().lastChange(name).toBool(), name);
        const QVariantMap meta = client().lastChange("Metadata").toMap();
        QCOMPARE(meta.value("xesam:title").toString(), QStringLiteral("clip_b.mp4"));
        QCOMPARE(meta.value("xesam:url").toString(),
                 QUrl::fromLocalFile(fixturePath("clip_b.mp4")).toString());
        QCOMPARE(meta.value("mpris:length").toLongLong(), micros(w->player().duration()));
        // The whole map is compared, track id included, so what was announced and what a client
        // reads later must be the same track.
        QCOMPARE(meta, metadata());
    }

    void transport_data()
    {
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("paused");
        // The two flags give the state after the last method of the row; playback is running
        // before the first one.
        QTest::newRow("Pause") << QStringList{"Pause"} << false << true;
        QTest::newRow("PlayPause while playing") << QStringList{"PlayPause"} << false << true;
        QTest::newRow("PlayPause twice") << QStringList{"PlayPause", "PlayPause"} << true << false;
        QTest::newRow("Pause, Play") << QStringList{"Pause", "Play"} << true << false;
        QTest::newRow("Stop") << QStringList{"Stop"} << false << false;
        QTest::newRow("Stop, PlayPause") << QStringList{"Stop", "PlayPause"} << true << false;
    }

    void transport()
    {
        QFETCH(QStringList, methods);
        QFETCH(bool, playing);
        QFETCH(bool, paused);
        auto w = start({fixturePath("clip60.mp4")});
        QCOMPARE(player("PlaybackStatus").toString(), QStringLiteral("Playing"));
        // Moves away from the start so that Stop's return to it can be seen. From position 0 the
        // checks for the Stop rows would pass without any move.
        w->player().seek(5);
        for (const QString& method : methods)
            callPlayer(method.toLatin1());
        const QString expected = status(playing, paused);
        QTRY_COMPARE(w->player().isPlaying(), playing);
        QCOMPARE(w->player().isPaused(), paused);
        QTRY_COMPARE(client().lastChange("PlaybackStatus").toString(), expected);
        QCOMPARE(player("PlaybackStatus").toString(), expected);
        // The first method is tested, so the row "Stop, PlayPause" comes in here too. Playback
        // then begins again at the start instead of at 5 seconds, and the position is still below
        // one second.
        if (methods.first() == "Stop") {
            // As the window's Stop button: back to the start, the seek bar too.
            QCOMPARE(w->controls().seekSlider->value(), 0);
            QVERIFY(player("Position").toLongLong() < Second);
        }
        // The position is read, never announced.
        QVERIFY(!client().announced("Position"));
    }

    void nextAndPrevious_data()
    {
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<int>("entry");
        // Three entries are numbered 0 to 2 and the last one plays at the start. Next goes from 2
        // round to 0, a second Next to 1, and Previous from 0 round to 2.
        QTest::newRow("Next after the last: the first") << QStringList{"Next"} << 0;
        QTest::newRow("Previous") << QStringList{"Previous"} << 1;
        QTest::newRow("Next, Next") << QStringList{"Next", "Next"} << 1;
        QTest::newRow("Next, Previous: the last") << QStringList{"Next", "Previous"} << 2;
    }

    void nextAndPrevious()
    {
        QFETCH(QStringList, methods);
        QFETCH(int, entry);
        const QStringList files{fixturePath("clip_b.mp4"), fixturePath("clip720.mp4"),
                                fixturePath("clip60.mp4")};
        auto w = start(files);
        // Taken before any move. In the row that comes back to the last entry, the title and URL
        // are the same as at the start and only the track id can differ.
        const QDBusObjectPath first = metadata().value("mpris:trackid").value<QDBusObjectPath>();
        for (const QString& method : methods)
            callPlayer(method.toLatin1());
        QTRY_COMPARE(w->player().path(), files[entry]);
        // In the row that ends on the last entry, the path already equals the expected one before
        // anything has moved. This wait is the one that holds there, since that file's URL is
        // announced only by the second move.
        QTRY_COMPARE(client().lastChange("Metadata").toMap().value("xesam:url").toString(),
                     QUrl::fromLocalFile(files[entry]).toString());
        QCOMPARE(w->controls().playlistBox->currentIndex(), entry);
        QVERIFY(w->player().isPlaying());
        const QVariantMap meta = metadata();
        QCOMPARE(meta.value("xesam:title").toString(), QFileInfo(files[entry]).fileName());
        // Every file opened is a new track, the same file again too.
        QVERIFY(meta.value("mpris:trackid").value<QDBusObjectPath>() != first);
        // Each move is one change: never "stopped, no track" on the way to the next file.
        for (const QVariantMap& change : std::as_const(client().changes)) {
            // A change that leaves the status out counts as Playing through the default value, so
            // this fails only if another status was announced on the way.
            QCOMPARE(change.value("PlaybackStatus", "Playing").toString(), QStringLiteral("Playing"));
            QVERIFY(change.value("Metadata").toMap().value("xesam:url") != QVariant());
        }
        // "Next, Next" must give two changes. Closing one file and opening the next in separate
        // announcements would give more.
        QCOMPARE(client().changes.size(), methods.size());
    }

    void seeking_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<qlonglong>("argument");
        QTest::addColumn<bool>("staleTrack");
        // -1: nothing moves.
        QTest::addColumn<double>("expected");
        // Seek takes an offset from the 10 seconds where seeking() starts: 10 + 5 gives 15, 10 - 4
        // gives 6, and 10 - 100 is held at 0. SetPosition takes the target itself.
        QTest::newRow("Seek forward") << "Seek" << 5 * Second << false << 15.0;
        QTest::newRow("Seek back") << "Seek" << -4 * Second << false << 6.0;
        QTest::newRow("Seek back before the start") << "Seek" << -100 * Second << false << 0.0;
        QTest::newRow("SetPosition") << "SetPosition" << 42 * Second << false << 42.0;
        QTest::newRow("SetPosition of a stale track") << "SetPosition" << 42 * Second << true << -1.0;
        // A SetPosition beyond the end is ignored, whereas a Seek beyond the end goes on to the
        // next file, as seekPastTheEndGoesToTheNextFile() shows.
        QTest::newRow("SetPosition past the end") << "SetPosition" << 61 * Second << false << -1.0;
    }

    void seeking()
    {
        QFETCH(QString, method);
        QFETCH(qlonglong, argument);
        QFETCH(bool, staleTrack);
        QFETCH(double, expected);
        auto w = start({fixturePath("clip60.mp4")});
        // Paused so that the position stands still; while playing it would drift out of the
        // tolerance of a tenth of a second during the waits.
        w->pause();
        w->player().seek(10);
        // The window's own seek is announced as well, so it is waited for and counted here. The
        // request under test must then bring the count to 2, or leave it at 1 when it is ignored.
        QTRY_COMPARE(client().seeks.size(), 1);
        QVERIFY(qAbs(client().seeks.last() - 10 * Second) < Second / 10);

        QVariantList args{argument};
        if (method == "SetPosition") {
            // SetPosition names the track it is meant for, so that a late request cannot move a
            // newer one. The added "0" keeps the object path valid but makes it the id of a
            // different track.
            QDBusObjectPath track = metadata().value("mpris:trackid").value<QDBusObjectPath>();
            if (staleTrack)
                track = QDBusObjectPath(track.path() + "0");
            args.prepend(QVariant::fromValue(track));
        }
        callPlayer(method.toLatin1(), args);
        // Zero is a real target, as in the row that seeks back before the start, so only a
        // negative value can mean that nothing moves.
        if (expected < 0) {
            // Answered and ignored: a round trip later, nothing moved.
            QCOMPARE(player("PlaybackStatus").toString(), QStringLiteral("Paused"));
            QCOMPARE(client().seeks.size(), 1);
            QVERIFY(qAbs(w->player().position() - 10) < 0.1);
            return;
        }
        QTRY_COMPARE(client().seeks.size(), 2);
        QVERIFY2(qAbs(client().seeks.last() - micros(expected)) < Second / 10,
                 qPrintable(QString::number(client().seeks.last())));
        QVERIFY(qAbs(w->player().position() - expected) < 0.1);
        QVERIFY(qAbs(player("Position").toLongLong() - micros(expected)) < Second / 10);
        // The bars follow on the window's next update.
        QTRY_COMPARE(w->controls().seekSlider->value(), int(expected));
        QVERIFY(!w->player().isPlaying());
    }

    void seekPastTheEndGoesToTheNextFile()
    {
        const QStringList files{fixturePath("clip_b.mp4"), fixturePath("clip60.mp4")};
        auto w = start(files);
        callPlayer("Seek", {qlonglong(100 * Second)});
        QTRY_COMPARE(w->player().path(), files[0]);
        QVERIFY(w->player().isPlaying());
    }

    // Opening a shorter file shrinks the seek bar's range; that is no seek of the new file.
    void aShorterNextFileIsNotSought()
    {
        // The last file plays first and Next wraps to the first entry, so the shorter file is put
        // in front.
        const QStringList files{fixturePath("clip_b.mp4"), fixturePath("clip60.mp4")};
        auto w = start(files);
        w->player().seek(30);
        // The bar must stand at 30 before the file changes. Only then does the shorter range push
        // its value down, and that change of value is what could be mistaken for a seek by the
        // user.
        QTRY_COMPARE(w->controls().seekSlider->value(), 30);
        QTRY_COMPARE(client().seeks.size(), 1);
        callPlayer("Next");
        QTRY_COMPARE(w->player().path(), files[0]);
        QCOMPARE(player("PlaybackStatus").toString(), QStringLiteral("Playing"));
        QCOMPARE(client().seeks.size(), 1);
        QVERIFY(w->player().position() < 1.0);
    }

    void volumeAndRate_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("dial");     // the dial's position after it
        QTest::addColumn<double>("shown"); // the property after it
        // The volume dial counts in hundredths, so 0.3 is 30; the rate dial in tenths, so 2.0 is
        // 20. A volume above 1 is lowered to 1.0, but a rate outside 0.1 to 5.0 is dropped: 7.0
        // leaves the dial at 10, which is 1.0.
        QTest::newRow("Volume") << "Volume" << 0.3 << 30 << 0.3;
        QTest::newRow("Volume 0") << "Volume" << 0.0 << 0 << 0.0;
        QTest::newRow("Volume above 1") << "Volume" << 1.5 << 100 << 1.0;
        QTest::newRow("Rate") << "Rate" << 2.0 << 20 << 2.0;
        QTest::newRow("Rate, lowest") << "Rate" << 0.1 << 1 << 0.1;
        QTest::newRow("Rate, highest") << "Rate" << 5.0 << 50 << 5.0;
        QTest::newRow("Rate outside the range") << "Rate" << 7.0 << 10 << 1.0;
    }

    void volumeAndRate()
    {
        QFETCH(QString, property);
        QFETCH(double, value);
        QFETCH(int, dial);
        QFETCH(double, shown);
        auto w = start({fixturePath("clip60.mp4")});
        const bool volume = property == "Volume";
        Knob* knob = volume ? w->controls().volumeDial : w->controls().rateDial;
        // The starting values are pinned down because the row with the refused rate expects to
        // find them unchanged, and because no volume row sets 0.5, so that each one is a real
        // change.
        QCOMPARE(player(qPrintable(property)).toDouble(), volume ? 0.5 : 1.0);

        QCOMPARE(client().set(property, value).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(knob->Position(), dial);
        QCOMPARE(player(qPrintable(property)).toDouble(), shown);
        // Every volume row changes the value and must be announced. The refused rate changes
        // nothing and so has no announcement to wait for; the player's own rate is compared
        // instead.
        if (volume) {
            QCOMPARE(w->settings().volume, dial);
            QTRY_COMPARE(client().lastChange("Volume").toDouble(), shown);
        } else {
            QCOMPARE(w->player().rate(), shown);
        }

        // The dial turned in the window is announced.
        knob->setPosition(volume ? 70 : 15);
        // 0.7 and 1.5 are not the result of any row, so an announcement left over from the
        // client's own request cannot satisfy this wait.
        QTRY_COMPARE(client().lastChange(property).toDouble(), volume ? 0.7 : 1.5);
        QCOMPARE(player(qPrintable(property)).toDouble(), volume ? 0.7 : 1.5);
    }

    void rateZeroPauses()
    {
        auto w = start({fixturePath("clip60.mp4")});
        // Zero lies below the lowest rate but is not treated like other values out of range: it
        // pauses playback, and the dial keeps its position of 10.
        QCOMPARE(client().set("Rate", 0.0).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(w->player().isPaused());
        QCOMPARE(w->controls().rateDial->Position(), 10);
    }

    void openUri_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("entry"); // empty: refused
        const QString clip = fixturePath("clip_b.mp4");
        QTest::newRow("file URI") << QUrl::fromLocalFile(clip).toString() << clip;
        QTest::newRow("path") << clip << clip;
        // %0A decodes to a line feed inside the file name. Such an address is refused with a
        // message box, and both the list and the playing file stay as they were.
        QTest::newRow("file URI with a line break") << QStringLiteral("file:///tmp/a%0Ab.mp4") << QString();
    }

    void openUri()
    {
        QFETCH(QString, uri);
        QFETCH(QString, entry);
        const QString first = fixturePath("clip60.mp4");
        auto w = start({first});
        // Created before the call, because a message box could open while the call is still
        // running the event loop. An accepted address must leave its list of texts empty.
        ModalWatcher boxes;
        callPlayer("OpenUri", {uri});
        if (entry.isEmpty()) {
            QTRY_COMPARE(boxes.texts.size(), 1);
            QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{first});
            QCOMPARE(w->player().path(), first);
            return;
        }
        QTRY_COMPARE(WindowFixture::items(w->controls().playlistBox), (QStringList{first, entry}));
        QCOMPARE(w->player().path(), entry);
        QVERIFY(w->player().isPlaying());
        QCOMPARE(boxes.texts, QStringList());
        // The list file on disk is compared too, so the new entry must already be saved while the
        // window is open.
        QCOMPARE(readFile(m_fx->listPath()), WindowFixture::listBytes({first, entry}));
    }

    // Real player processes: a second start leaves the name with the running instance; a start
    // that takes over gets it once the window before it has closed.
    // The bridge alone, without a window: each request from the bus becomes the window's request
    // once the bus has had its answer, after moving the list where the request says so.
    void bridgeRequests_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("current");
        // `asked` holds, in order, what the bridge asks of the window. The two current columns
        // give the selected row before and after the request, with -1 for an empty list.
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("next") << "next" << 3 << 0 << QStringList{"entry"} << 1;
        QTest::newRow("next wraps") << "next" << 3 << 2 << QStringList{"entry"} << 0;
        QTest::newRow("previous") << "previous" << 3 << 2 << QStringList{"entry"} << 1;
        QTest::newRow("previous wraps") << "previous" << 3 << 0 << QStringList{"entry"} << 2;
        QTest::newRow("next on an empty list") << "next" << 0 << -1 << QStringList{} << -1;
        QTest::newRow("previous on an empty list") << "previous" << 0 << -1 << QStringList{} << -1;
        QTest::newRow("play/pause while stopped") << "playpause" << 1 << 0 << QStringList{"play"} << 0;
        QTest::newRow("stop") << "stop" << 1 << 0 << QStringList{"stop"} << 0;
        // The session has no open file in these rows, so a seek has nothing to act on and is
        // dropped without asking the window.
        QTest::newRow("seek with nothing open") << "seek" << 1 << 0 << QStringList{} << 0;
        // A file address reaches the window as a local path with its escapes decoded, so %20
        // becomes a space. The web address below is passed on unchanged.
        QTest::newRow("open a file address")
            << "open file" << 1 << 0 << QStringList{"open /tmp/a b.mp4"} << 0;
        QTest::newRow("open a web address")
            << "open web" << 1 << 0 << QStringList{"open https://example.org/a.mp4"} << 0;
        QTest::newRow("volume") << "volume" << 1 << 0 << QStringList{"volume 0.25"} << 0;
        QTest::newRow("rate") << "rate" << 1 << 0 << QStringList{"rate 1.5"} << 0;
        QTest::newRow("raise") << "raise" << 0 << -1 << QStringList{"raise"} << -1;
        QTest::newRow("quit") << "quit" << 0 << -1 << QStringList{"quit"} << -1;
    }
    void bridgeRequests()
    {
        QFETCH(QString, request);
        QFETCH(int, entries);
        QFETCH(int, current);
        QFETCH(QStringList, asked);
        QFETCH(int, currentAfter);
        // Declared first so that it is destroyed last, after the list whose file lies in this
        // directory.
        QTemporaryDir dir;
        media::Player session;
        Playlist list(nullptr, dir.filePath("kinovueCOMBO.txt"));
        // Entries such as /m/0.mp4 need not exist: the bridge only asks for an entry to be played,
        // and nothing in this test opens one.
        for (int i = 0; i < entries; ++i)
            QCOMPARE(list.append(QStringLiteral("/m/%1.mp4").arg(i)), Playlist::Added::Yes);
        list.select(current);
        DesktopBridge bridge(session, list, [] { return DesktopBridge::Dials{0.5, 1.0}; });
        QStringList seen;
        connect(&bridge, &DesktopBridge::raiseRequested, this, [&] { seen << "raise"; });
        connect(&bridge, &DesktopBridge::quitRequested, this, [&] { seen << "quit"; });
        connect(&bridge, &DesktopBridge::playRequested, this, [&] { seen << "play"; });
        connect(&bridge, &DesktopBridge::pauseRequested, this, [&] { seen << "pause"; });
        connect(&bridge, &DesktopBridge::stopRequested, this, [&] { seen << "stop"; });
        connect(&bridge, &DesktopBridge::entryRequested, this, [&] {
            // The list has moved by then.
            seen << "entry";
            QCOMPARE(list.currentRow(), currentAfter);
        });
        connect(&bridge, &DesktopBridge::openRequested, this, [&](const QString& p) { seen << "open " + p; });
        connect(&bridge, &DesktopBridge::volumeRequested, this,
                [&](double v) { seen << "volume " + QString::number(v); });
        connect(&bridge, &DesktopBridge::rateRequested, this,
                [&](double r) { seen << "rate " + QString::number(r); });

        desktop::MediaControls* controls = bridge.mediaControls();
        // The signals are emitted by hand, as if a client had called, so no bus is needed. Each
        // row's request must be a key here: for an unknown name value() gives an empty function,
        // and calling that throws.
        const QHash<QString, std::function<void()>> requests{
            {"next", [&] { Q_EMIT controls->nextRequested(); }},
            {"previous", [&] { Q_EMIT controls->previousRequested(); }},
            {"playpause", [&] { Q_EMIT controls->playPauseRequested(); }},
            {"stop", [&] { Q_EMIT controls->stopRequested(); }},
            {"seek", [&] { Q_EMIT controls->seekRequested(5 * Second); }},
            {"open file", [&] { Q_EMIT controls->openUriRequested("file:///tmp/a%20b.mp4"); }},
            {"open web", [&] { Q_EMIT controls->openUriRequested("https://example.org/a.mp4"); }},
            {"volume", [&] { Q_EMIT controls->volumeRequested(0.25); }},
            {"rate", [&] { Q_EMIT controls->rateRequested(1.5); }},
            {"raise", [&] { Q_EMIT controls->raiseRequested(); }},
            {"quit", [&] { Q_EMIT controls->quitRequested(); }},
        };
        requests.value(request)();
        // Not before the bus has had its answer.
        QVERIFY(seen.isEmpty());
        QCOMPARE(list.currentRow(), current);
        // One pass over the waiting events delivers the deferred request. Comparing the whole list
        // afterwards also shows that nothing beyond the expected request was asked.
        QCoreApplication::processEvents();
        QCOMPARE(seen, asked);
        QCOMPARE(list.currentRow(), currentAfter);
    }

    // The bridge's state follows the list and reads the dials as they are.
    void bridgeFollowsTheList()
    {
        QTemporaryDir dir;
        media::Player session;
        Playlist list(nullptr, dir.filePath("kinovueCOMBO.txt"));
        DesktopBridge::Dials dials{0.3, 2.0};
        // The dials are captured by reference, so the test can turn them later and see when the
        // bridge reads them again.
        DesktopBridge bridge(session, list, [&] { return dials; });
        bridge.update();
        const auto state = [&] { return bridge.mediaControls()->state(); };
        QVERIFY(!state().canGoNext && !state().canGoPrevious);
        QCOMPARE(state().status, desktop::PlaybackStatus::Stopped);
        QCOMPARE(state().volume, 0.3);
        QCOMPARE(state().rate, 2.0);
        // No update() follows: the bridge hears of the list's changes by itself, while a dial
        // needs the call. One entry is enough for both directions, since the list wraps.
        QCOMPARE(list.append("/m/a.mp4"), Playlist::Added::Yes);
        QVERIFY(state().canGoNext && state().canGoPrevious);
        dials.volume = 0.7;
        QCOMPARE(state().volume, 0.3); // the window says when a dial moved
        bridge.update();
        QCOMPARE(state().volume, 0.7);
        list.clear();
        QVERIFY(!state().canGoNext);
        QCOMPARE(bridge.screenSaver()->holder(), sys::ScreenSaverInhibitor::Holder::Nobody);
    }

    void onlyTheRunningInstanceHoldsTheName_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::newRow("second start without paths") << false;
        QTest::newRow("take-over start") << true;
    }

    void onlyTheRunningInstanceHoldsTheName()
    {
        QFETCH(bool, withPath);
        PlayerProcesses players;
        QVERIFY(players.isValid());
        QVERIFY(writeFile(players.filePath("kinovue.ini"), "[keikoku]\r\nOnOff=0\r\n"));

        QProcess& first = *players.start({fixturePath("clip_b.mp4")});
        QVERIFY(first.error() != QProcess::FailedToStart);
        // No window is published in this process, so the name is free for the first player.
        // Starting a whole process can be slow, hence the longer timeout.
        QTRY_COMPARE_WITH_TIMEOUT(client().ownerPid(), uint(first.processId()), 20000);

        QProcess& second = *players.start(withPath ? QStringList{fixturePath("clip720.mp4")} : QStringList{});
        QVERIFY(second.error() != QProcess::FailedToStart);
        // Without a path the second process ends by itself with exit code 0, and the name is
        // checked after it has gone. With a path it is the first process that ends, and the second
        // then takes the name.
        if (!withPath) {
            QVERIFY(second.waitForFinished(20000));
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(client().ownerPid(), uint(first.processId()));
            first.terminate();
            QVERIFY(first.waitForFinished(20000));
            return;
        }
        QVERIFY(first.waitForFinished(20000));
        QTRY_COMPARE_WITH_TIMEOUT(client().ownerPid(), uint(second.processId()), 20000);
        // Shows that the new owner is playing the file it was started with, and not the one the
        // first instance had open.
        QCOMPARE(client().get(MprisClient::Player, "Metadata").toMap().value("xesam:title").toString(),
                 QStringLiteral("clip720.mp4"));
        // The remaining player is asked to quit over the bus, so it ends in its regular way and
        // its exit code can be compared.
        QCOMPARE(client().call(MprisClient::Root, "Quit").type(), QDBusMessage::ReplyMessage);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
    }
};

QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
