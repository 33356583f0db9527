// The player through its own API, without a window: opening, the frame shown after seeks and
// steps, the end of a file, a file that fails while it plays, tracks, and what holds across
// files.
#include "barcode.h"
#include "cutoffserver.h"
#include "fixtures.h"
#include "platform/media/player.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace media;

Q_DECLARE_METATYPE(media::PlayerState)

namespace {

int frameShown(const Player& player)
{
    return readBarcode(player.currentImage());
}

std::vector<TrackInfo> tracksOf(const Player& player, TrackKind kind)
{
    std::vector<TrackInfo> list;
    for (const TrackInfo& track : player.tracks())
        if (track.kind == kind)
            list.push_back(track);
    return list;
}

} // namespace

class TestPlayer : public QObject
{
    Q_OBJECT
private:
    // The panel the picture goes in; never shown.
    QWidget m_panel;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<media::PlayerState>();
        qRegisterMetaType<media::Error>();
        m_panel.resize(640, 360);
    }

    void opens_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("barcoded");
        QTest::newRow("720p with sound") << "clip720.mp4" << QSize(1280, 720) << 4.0 << true;
        QTest::newRow("pixels 4:3 wide") << "sar43.mp4" << QSize(427, 240) << 1.0 << true;
        QTest::newRow("MPEG-TS") << "stream10.ts" << QSize(320, 180) << 10.0 << true;
        QTest::newRow("sound alone") << "audio.m4a" << QSize(0, 0) << 3.0 << false;
    }

    void opens()
    {
        QFETCH(QString, fixture);
        QFETCH(QSize, size);
        QFETCH(double, duration);
        QFETCH(bool, barcoded);
        Player player;
        QCOMPARE(player.state(), PlayerState::Closed);
        QSignalSpy states(&player, &Player::stateChanged);
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        QCOMPARE(player.state(), PlayerState::Stopped);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.last().at(0).value<PlayerState>(), PlayerState::Stopped);
        QCOMPARE(player.path(), fixturePath(fixture));
        // The stream's shape may reach the renderer a little after the first frame.
        QTRY_COMPARE(player.videoSize(), size);
        QCOMPARE(player.hasPicture(), !size.isEmpty());
        QVERIFY2(qAbs(player.duration() - duration) < 0.1, qPrintable(QString::number(player.duration())));
        QCOMPARE(player.position(), 0.0);
        if (barcoded)
            QTRY_COMPARE(frameShown(player), 0);
        player.close();
        QCOMPARE(player.state(), PlayerState::Closed);
        QCOMPARE(player.duration(), 0.0);
    }

    void coverArt_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QSize>("size"); // invalid: none
        QTest::addColumn<QColor>("colour");
        QTest::newRow("MP3, ID3 picture") << "cover.mp3" << QSize(64, 64) << QColor(0xff00ff);
        QTest::newRow("FLAC picture block") << "cover.flac" << QSize(96, 48) << QColor(0x00ffff);
        QTest::newRow("AAC without one") << "audio.m4a" << QSize() << QColor();
        QTest::newRow("WAV") << "tone.wav" << QSize() << QColor();
        QTest::newRow("video") << "clip_b.mp4" << QSize() << QColor();
    }

    // The cover comes a little after open, shows in the picture's place, and goes with the file.
    void coverArt()
    {
        QFETCH(QString, fixture);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        Player player;
        QSignalSpy changes(&player, &Player::coverArtChanged);
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        if (size.isValid()) {
            QVERIFY(changes.wait(5000));
            QCOMPARE(player.coverArt().size(), size);
            const QColor centre = player.coverArt().pixelColor(size.width() / 2, size.height() / 2);
            QVERIFY2(qAbs(centre.red() - colour.red()) <= 8 && qAbs(centre.green() - colour.green()) <= 8 &&
                         qAbs(centre.blue() - colour.blue()) <= 8,
                     qPrintable(centre.name() + " against " + colour.name()));
            QVERIFY(!player.hasPicture());
            QVERIFY(!player.videoWidget()->isHidden());
            // In its own proportions, as large as the panel lets it be.
            QCOMPARE(player.pictureRect().size(), size.scaled(m_panel.size(), Qt::KeepAspectRatio));
        } else {
            // The tags have long passed by the end.
            player.seek(player.duration() - 0.3);
            QSignalSpy ended(&player, &Player::ended);
            QVERIFY(player.play());
            QVERIFY(ended.wait(10000));
            QVERIFY(player.coverArt().isNull());
            QCOMPARE(changes.count(), 0);
        }
        const bool hadCover = size.isValid();
        QVERIFY(player.open(fixturePath("tone.wav"), &m_panel, true));
        QVERIFY(player.coverArt().isNull());
        QCOMPARE(changes.count(), hadCover ? 2 : 0);
        if (!hadCover)
            return;
        // Clearing and closing take it too.
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        QVERIFY(changes.wait(5000));
        player.clear();
        QVERIFY(player.coverArt().isNull());
        QCOMPARE(changes.count(), 4);
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        QVERIFY(changes.wait(5000));
        player.close();
        QVERIFY(player.coverArt().isNull());
        QCOMPARE(changes.count(), 6);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ErrorKind>("kind");
        QTest::newRow("not media") << fixturePath("notmedia.mp4") << ErrorKind::UnknownFileType;
        QTest::newRow("missing") << fixturePath("no-such-file.mp4") << ErrorKind::FileNotFound;
    }

    void refuses()
    {
        QFETCH(QString, path);
        QFETCH(ErrorKind, kind);
        Player player;
        const Result<void> opened = player.open(path, &m_panel, true);
        QVERIFY(!opened);
        QCOMPARE(opened.error().kind, kind);
        QCOMPARE(player.state(), PlayerState::Empty);
        QVERIFY(!player.isOpen());
        QVERIFY(!player.play());
        QCOMPARE(player.state(), PlayerState::Empty);
        // A good file opens next in the same player.
        QVERIFY(player.open(fixturePath("clip_b.mp4"), &m_panel, true));
        QCOMPARE(player.state(), PlayerState::Stopped);
    }

    // Every step shows the frame that contains the time it asks for, paused or stopped.
    void seeksAndSteps()
    {
        Player player;
        QVERIFY(player.open(fixturePath("clip720.mp4"), &m_panel, true));
        QSignalSpy seeks(&player, &Player::seeked);
        player.seek(2.0);
        QTRY_COMPARE(frameShown(player), 60);
        const struct
        {
            double step;
            int frame;
        } steps[] = {{0.0333333, 61}, {0.0333333, 62}, {-0.0666666, 60}, {0.333333, 70}, {-0.1666665, 65}};
        for (const auto& s : steps) {
            player.step(s.step);
            QTRY_COMPARE(frameShown(player), s.frame);
            QCOMPARE(frameAt(player.position()), s.frame);
        }
        QCOMPARE(seeks.count(), 1 + int(std::size(steps)));
        player.pause();
        QCOMPARE(player.state(), PlayerState::Paused);
        player.step(-0.0333333);
        QTRY_COMPARE(frameShown(player), 64);
        // Beyond either end: the first or the last frame.
        player.seek(-5);
        QTRY_COMPARE(frameShown(player), 0);
        player.stop();
        QCOMPARE(player.state(), PlayerState::Stopped);
        QCOMPARE(player.position(), 0.0);
    }

    void playsToTheEnd()
    {
        Player player;
        QVERIFY(player.open(fixturePath("clip_b.mp4"), &m_panel, true));
        QSignalSpy ended(&player, &Player::ended);
        QSignalSpy errors(&player, &Player::errorOccurred);
        QVERIFY(player.play());
        QCOMPARE(player.state(), PlayerState::Playing);
        QVERIFY(ended.wait(15000));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(errors.count(), 0);
    }

    // Left stopped for a while (just opened, then after stop()) and played: the position moves
    // on at once and the end comes after the file's length, not that while later.
    void playsAfterStoppedAWhile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<double>("duration");
        QTest::newRow("sound alone") << "audio.m4a" << 3.0;
        QTest::newRow("with a picture") << "clip_b.mp4" << 2.0;
    }

    void playsAfterStoppedAWhile()
    {
        QFETCH(QString, fixture);
        QFETCH(double, duration);
        // The time stopped is what is under test (no event marks it), twice the lateness allowed.
        constexpr int StoppedMs = 3000;
        constexpr int LatenessMs = 1500;
        Player player;
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        QSignalSpy ended(&player, &Player::ended);
        QSignalSpy errors(&player, &Player::errorOccurred);
        for (const char* after : {"opened", "stop()"}) {
            if (ended.count() > 0)
                player.stop();
            QCOMPARE(player.state(), PlayerState::Stopped);
            QTest::qWait(StoppedMs);
            QElapsedTimer sincePlay;
            sincePlay.start();
            QVERIFY(player.play());
            QTRY_VERIFY2_WITH_TIMEOUT(player.position() > 0.1, after, LatenessMs);
            QVERIFY2(ended.wait(int(duration * 1000) + LatenessMs), after);
            QVERIFY2(sincePlay.elapsed() > duration * 1000 - 200, after);
        }
        QCOMPARE(ended.count(), 2);
        QCOMPARE(errors.count(), 0);
    }

    // A source that breaks off while playing: said once, and the player is left Empty with
    // nothing playing; the end of the file is not reported.
    void failsWhilePlaying()
    {
        const QByteArray stream = readFile(fixturePath("stream10.ts"));
        QVERIFY(!stream.isEmpty());
        CutOffServer server(stream, stream.size() * 40 / 100, stream.size() * 60 / 100);
        QVERIFY(server.port() != 0);
        Player player;
        QVERIFY(player.open(server.url(QStringLiteral("stream10.ts")), &m_panel, true));
        QSignalSpy ended(&player, &Player::ended);
        QSignalSpy errors(&player, &Player::errorOccurred);
        QSignalSpy states(&player, &Player::stateChanged);
        QVERIFY(player.play());
        server.release();
        QVERIFY(errors.wait(30000));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(player.state(), PlayerState::Empty);
        QCOMPARE(states.last().at(0).value<PlayerState>(), PlayerState::Empty);
        QVERIFY(!player.play());
        QCOMPARE(ended.count(), 0);
        QCOMPARE(errors.count(), 1);
        // The player goes on with the next file.
        QVERIFY(player.open(fixturePath("clip_b.mp4"), &m_panel, true));
        QVERIFY(player.play());
        QVERIFY(ended.wait(15000));
        QCOMPARE(errors.count(), 1);
    }

    void tracks()
    {
        Player player;
        QVERIFY(tracksOf(player, TrackKind::Audio).empty());
        QVERIFY(player.open(fixturePath("subs.mkv"), &m_panel, true));
        const auto audio = tracksOf(player, TrackKind::Audio);
        QCOMPARE(int(audio.size()), 2);
        QTRY_COMPARE(tracksOf(player, TrackKind::Audio)[0].language, QStringLiteral("en"));
        QVERIFY(audio[0].selected);
        const auto subtitles = tracksOf(player, TrackKind::Subtitle);
        QCOMPARE(int(subtitles.size()), 2);
        QVERIFY(subtitles[1].selected); // the file's default
        QVERIFY(player.selectTrack(TrackKind::Audio, 1));
        QVERIFY(tracksOf(player, TrackKind::Audio)[1].selected);
        QVERIFY(player.selectTrack(TrackKind::Subtitle, -1));
        for (const TrackInfo& t : tracksOf(player, TrackKind::Subtitle))
            QVERIFY(!t.selected);
        QVERIFY(!player.selectTrack(TrackKind::Audio, 5));

        // Subtitle files beside the file come after its own tracks.
        QVERIFY(player.open(fixturePath("sidecar.mp4"), &m_panel, true));
        const auto files = tracksOf(player, TrackKind::Subtitle);
        QCOMPARE(int(files.size()), 2);
        QCOMPARE(files[0].file, fixturePath("sidecar.srt"));
        QCOMPARE(files[1].file, fixturePath("sidecar.ja.ass"));
    }

    // The volume and the rate are the player's: set with no file open, they hold for the next.
    void volumeAndRateHoldAcrossFiles()
    {
        Player player;
        player.setVolume(-1875);
        player.setRate(2.0);
        player.setVolume(5);     // beyond full: full
        player.setRate(-1.0);    // not a rate: ignored
        player.setRate(qQNaN()); // neither
        QCOMPARE(player.volume(), 0L);
        QCOMPARE(player.rate(), 2.0);
        player.setVolume(-1875);
        QVERIFY(player.open(fixturePath("clip_b.mp4"), &m_panel, true));
        QCOMPARE(player.volume(), -1875L);
        QCOMPARE(player.rate(), 2.0);
        QVERIFY(player.open(fixturePath("clip720.mp4"), &m_panel, true));
        QCOMPARE(player.volume(), -1875L);
        QCOMPARE(player.rate(), 2.0);
    }
};

QTEST_MAIN(TestPlayer)
#include "tst_player.moc"
