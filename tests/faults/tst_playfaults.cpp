// Faults while the main window plays: the sound server killed and started again, the playing
// file deleted or cut short on disk, a file whose picture size changes mid-stream.
#include "cutoffserver.h"
#include "faultmedia.h"
#include "fixtures.h"
#include "modalwatcher.h"
#include "player/dials.h"
#include "pulseserver.h"
#include "windowtest.h"

#include "widgets/knob.h"

#include <QProgressBar>

namespace {

// Streams playing into the server the environment points at (pactl), or -1 when pactl failed.
int sinkInputs()
{
    QProcess p;
    p.start(QStringLiteral("pactl"),
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return -1;
    return int(p.readAllStandardOutput().count('\n'));
}

long graphVolume(MainWindow* w)
{
    return w->player().state() != media::PlayerState::Closed ? w->player().volume() : 1;
}

QSize nativeSize(MainWindow* w)
{
    return w->player().videoSize();
}

} // namespace

class TestPlayFaults : public QObject
{
    Q_OBJECT
private:
    FaultMedia m_media;
    std::unique_ptr<WindowFixture> m_fx;

    // The window with `entries` as its list, playing entry `index`.
    std::unique_ptr<MainWindow> playList(const QStringList& entries, int index = 0)
    {
        WindowFixture::writeFile(m_fx->listPath(), WindowFixture::listBytes(entries));
        auto w = m_fx->create();
        w->controls().playlistBox->setCurrentIndex(index);
        w->playCurrentEntry();
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!FaultMedia::available())
            QSKIP("ffmpeg is needed");
        QVERIFY2(m_media.make(), qPrintable(m_media.error()));
    }
    void init() { m_fx = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fx.reset(); }

    // Without its sound server the picture keeps time on the silent clock; the dials still
    // work, the meter binds to the new server, and the next file plays into it.
    void soundServerKilledAndRestarted()
    {
        if (!PulseServer::available() || !Playback::available())
            QSKIP("pulseaudio and paplay are needed");
        PulseEnvironment env;
        auto server = std::make_unique<PulseServer>(env, QStringList{PulseServer::nullSink(2)});
        QVERIFY2(server->waitReady(), server->output().constData());
        ModalWatcher watcher;
        auto w = playList({m_media.path("tone10.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > 0.3, 10000);
        QCOMPARE(sinkInputs(), 1);

        server->kill();
        const double killedAt = position(w.get());
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > killedAt + 1.0, 10000);
        QCOMPARE(w->player().path(), m_media.path("tone10.mp4"));
        // The window answers: a wheel turn on the volume dial reaches the graph.
        const int level = w->controls().volumeDial->Position();
        w->volumeDialWheel(-120);
        QCOMPARE(w->controls().volumeDial->Position(), level - 5);
        QCOMPARE(graphVolume(w.get()), volumeForLevel(level - 5));

        server = std::make_unique<PulseServer>(env, QStringList{PulseServer::nullSink(2)});
        QVERIFY2(server->waitReady(), server->output().constData());
        // The meter binds to the new server at its next attempt (every 2 s, later on a busy
        // machine): a 2 s tone plays again and again until the meter shows it.
        std::unique_ptr<Playback> tone;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (!tone || tone->finished())
                    tone = Playback::file(fixturePath("tone_left.wav"));
                return w->controls().leftLevelBar->value() >= 45;
            }(),
            30000);
        QTRY_VERIFY_WITH_TIMEOUT(tone->finished(), 10000);

        w->playCurrentEntry();
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > 0.3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sinkInputs(), 1, 10000);
        QCOMPARE(graphVolume(w.get()), volumeForLevel(level - 5));
        QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join(QLatin1Char('\n'))));
    }

    // Deleting or cutting the playing file: it plays what it can, then the list goes on; an
    // entry gone from disk is refused with the message when its turn comes again.
    void playingFileChangesOnDisk_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("deleted") << true;
        QTest::newRow("truncated to a third") << false;
    }
    void playingFileChangesOnDisk()
    {
        QFETCH(bool, remove);
        const QString victim = m_fx->dir() + "victim.mp4";
        QVERIFY(QFile::copy(fixturePath("clip720.mp4"), victim));
        const QString next = fixturePath("clip_b.mp4");
        ModalWatcher watcher;
        auto w = playList({victim, next});
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > 0.5, 10000);

        if (remove) {
            QVERIFY(QFile::remove(victim));
        } else {
            QFile f(victim);
            QVERIFY(f.resize(f.size() / 3));
        }
        QTRY_COMPARE_WITH_TIMEOUT(w->player().path(), next, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > 0.3, 10000);
        // The next round comes back to the changed entry.
        QTRY_VERIFY_WITH_TIMEOUT(w->player().path() != next || !watcher.texts.isEmpty(), 20000);
        if (remove) {
            QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{victim + QStringLiteral("\rは開けません")},
                                      10000);
            QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{next});
            QCOMPARE(WindowFixture::readFile(m_fx->listPath()), WindowFixture::listBytes({next}));
        } else {
            QCOMPARE(w->player().path(), victim);
            QTRY_COMPARE_WITH_TIMEOUT(w->player().path(), next, 20000);
            QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join(QLatin1Char('\n'))));
        }
    }

    // A source that breaks off while it plays is said once, as a file that does not open: the
    // entry leaves the list, nothing plays, the status panels are empty.
    void sourceBreaksOffWhilePlaying()
    {
        const QByteArray stream = readFile(fixturePath("stream10.ts"));
        QVERIFY(!stream.isEmpty());
        CutOffServer server(stream, stream.size() * 40 / 100, stream.size() * 60 / 100);
        const QString url = server.url(QStringLiteral("stream10.ts"));
        const QString next = fixturePath("clip_b.mp4");
        ModalWatcher watcher;
        auto w = playList({url, next});
        QTRY_VERIFY_WITH_TIMEOUT(w->player().isPlaying(), 15000);
        QVERIFY(!w->statusText(2).isEmpty());
        server.release();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{url + QStringLiteral("\rは開けません")}, 30000);
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{next});
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), WindowFixture::listBytes({next}));
        QVERIFY(!w->player().isPlaying());
        QVERIFY(!w->controls().positionTimer->isActive());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->statusText(i), QString());
        QCOMPARE(watcher.texts.size(), 1);
    }

    // The picture, the native size and the captured image follow a size change mid-stream.
    void pictureSizeChangesMidStream()
    {
        const QString next = fixturePath("clip_b.mp4");
        auto w = playList({m_media.path("sizes.ts"), next});
        QTRY_COMPARE_WITH_TIMEOUT(nativeSize(w.get()), QSize(320, 240), 10000);
        QCOMPARE(w->statusText(0), QStringLiteral("320×240"));
        QTRY_COMPARE_WITH_TIMEOUT(nativeSize(w.get()), QSize(640, 360), 10000);
        w->pause();
        QCOMPARE(w->player().currentImage().size(), QSize(640, 360));
        const QRect picture = w->player().pictureRect();
        QVERIFY2(qAbs(double(picture.width()) / picture.height() - 16.0 / 9.0) < 0.05,
                 qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
        QTRY_VERIFY(shownFrame(w.get()) >= 0);
        w->play();
        QTRY_COMPARE_WITH_TIMEOUT(w->player().path(), next, 15000);
    }
};

QTEST_MAIN(TestPlayFaults)
#include "tst_playfaults.moc"
