// The sound and the subtitles moved against the picture: where each beep of sync.mp4 is heard
// on the test sound server's monitor against the time its frame is due, with the delay set
// before the file opens, changed while it plays and while it is paused; and which cue the
// window paints over a paused frame with the subtitle delay, for a file's own tracks and for a
// subtitle file beside it.
#include "barcode.h"
#include "fixtures.h"
#include "monitorrecorder.h"
#include "platform/media/player.h"
#include "pulseserver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace media;

namespace {

// How far a beep may be heard from where the delay puts it. The monitor's samples are placed on
// the test's clock by their most promptly read block, and the picture's time by the position
// read between two looks at the clock: both good to a few milliseconds, also with the cores
// busy; the rest is the sound server's own placing of the stream (20 ms blocks).
constexpr double ToleranceMs = 45.0;
// A beep is a 1 kHz tone at 0.5 after silence; AAC's ringing around its edges stays far below.
constexpr float BeepFloor = 0.1f;

// A private sound server with its sink kept busy and its monitor recorded. An idle null sink
// buffers about 2 s of silence, and a stream that joins it is placed by that latency: a silent
// client asking for 60 ms keeps the sink near a real card's latency (as the test environment's
// own server does).
struct SoundServer
{
    PulseEnvironment env;
    PulseServer server{env, {PulseServer::nullSink(2)}};
    QProcess silence;
    std::unique_ptr<MonitorRecorder> recorder;

    // Empty when all runs; else what did not start (the server, the silent client, the recording).
    QString start()
    {
        if (!server.waitReady())
            return QString::fromLocal8Bit(server.output());
        silence.setStandardInputFile(QStringLiteral("/dev/zero"));
        silence.start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--latency-msec=60"),
                       QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=48000"), QStringLiteral("--channels=2")});
        if (!silence.waitForStarted())
            return QStringLiteral("pacat did not start");
        recorder = std::make_unique<MonitorRecorder>();
        if (!recorder->started())
            return QString::fromLocal8Bit(recorder->errors());
        // The sink runs: the monitor delivers.
        if (!QTest::qWaitFor([&] { return recorder->left().size() > MonitorSampleRate / 5; }, 10000))
            return QStringLiteral("the monitor delivers nothing");
        return {};
    }
    ~SoundServer()
    {
        recorder.reset();
        silence.kill();
        silence.waitForFinished();
    }
};

// What a playing file does over time on one clock: the monitor's samples, and the position
// read between two readings of the clock.
class Timeline
{
public:
    explicit Timeline(MonitorRecorder& recorder) : m_recorder(recorder) { m_clock.start(); }

    // Looks once: reads what the monitor has recorded, and the position.
    void look(const Player& player)
    {
        const size_t recorded = m_recorder.left().size();
        const double arrived = ms();
        if (recorded > m_recorded) {
            // What was just read ended no later than now: sample 0 was played no later than
            // this. The earliest such bound is that of the block read most promptly.
            const double base = arrived - 1000.0 * double(recorded) / MonitorSampleRate;
            m_base = m_recorded > 0 ? std::min(m_base, base) : base;
            m_recorded = recorded;
        }
        const double t0 = ms();
        const double position = player.position();
        const double t1 = ms();
        if (player.isPlaying())
            m_positions.push_back({(t0 + t1) / 2, position});
    }

    // Looks every few milliseconds until `done`, or false after `timeoutMs`.
    bool watchUntil(const Player& player, const std::function<bool()>& done, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(3);
            look(player);
        }
        return true;
    }

    // When the position passed `seconds` (interpolated between two readings); nothing when it
    // was not seen passing it while playing.
    std::optional<double> pictureMs(double seconds) const
    {
        for (size_t i = 1; i < m_positions.size(); ++i) {
            const Reading& a = m_positions[i - 1];
            const Reading& b = m_positions[i];
            if (a.position < seconds && b.position >= seconds && b.position - a.position < 0.2)
                return a.ms + (b.ms - a.ms) * (seconds - a.position) / (b.position - a.position);
        }
        return std::nullopt;
    }

    // The times the beeps started: a sample above the floor after 300 ms without one.
    std::vector<double> beepsMs()
    {
        std::vector<double> beeps;
        const std::vector<float>& samples = m_recorder.left();
        const size_t quiet = MonitorSampleRate * 3 / 10;
        size_t lastLoud = 0;
        bool any = false;
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > BeepFloor) {
                if (!any || i - lastLoud > quiet)
                    beeps.push_back(m_base + 1000.0 * double(i) / MonitorSampleRate);
                lastLoud = i;
                any = true;
            }
        return beeps;
    }

    // How much the position ran ahead of the clock, at most minus at least, over the readings
    // from `fromSeconds` on: 0 for a picture that kept its pace.
    double paceSpreadMs(double fromSeconds) const
    {
        double low = 1e300, high = -1e300;
        for (const Reading& r : m_positions)
            if (r.position >= fromSeconds) {
                low = std::min(low, r.position * 1000 - r.ms);
                high = std::max(high, r.position * 1000 - r.ms);
            }
        return high >= low ? high - low : 0.0;
    }

    double ms() const { return double(m_clock.nsecsElapsed()) / 1e6; }

private:
    struct Reading
    {
        double ms;
        double position;
    };
    MonitorRecorder& m_recorder;
    QElapsedTimer m_clock;
    double m_base = 0;
    size_t m_recorded = 0;
    std::vector<Reading> m_positions;
};

// How far the beep of each whole second in `seconds` came after its frame's time, less
// `delayMs`: one figure per beep, or a failure message.
QString beepsAgainst(Timeline& timeline, const QList<int>& seconds, int delayMs, std::vector<double>& misses)
{
    const std::vector<double> beeps = timeline.beepsMs();
    for (const int k : seconds) {
        const std::optional<double> due = timeline.pictureMs(k);
        if (!due)
            return QStringLiteral("the position was not seen passing %1 s").arg(k);
        const double expected = *due + delayMs;
        const auto nearest = std::min_element(beeps.begin(), beeps.end(), [&](double a, double b) {
            return std::fabs(a - expected) < std::fabs(b - expected);
        });
        if (nearest == beeps.end() || std::fabs(*nearest - expected) > 400) {
            QStringList heard;
            for (double b : beeps)
                heard << QString::number(b, 'f', 0);
            return QStringLiteral("no beep heard near %1 s + %2 ms (due at %3 ms; heard at %4)")
                .arg(k)
                .arg(delayMs)
                .arg(*due, 0, 'f', 0)
                .arg(heard.join(QStringLiteral(", ")));
        }
        misses.push_back(*nearest - expected);
    }
    return {};
}

QString describe(const std::vector<double>& misses)
{
    QStringList list;
    for (double m : misses)
        list << QString::number(m, 'f', 1);
    return QStringLiteral("beeps off by [%1] ms").arg(list.join(QStringLiteral(", ")));
}

bool allWithin(const std::vector<double>& misses, double tolerance)
{
    qInfo("%s", qPrintable(describe(misses)));
    return std::all_of(misses.begin(), misses.end(), [&](double m) { return std::fabs(m) <= tolerance; });
}

// The lower part of the picture, where subtitles are painted; the barcode strip is at the top.
QRect subtitleBand(const QRect& picture)
{
    return QRect(picture.left(), picture.top() + picture.height() * 6 / 10, picture.width(),
                 picture.height() * 4 / 10);
}

// Light pixels where subtitles are painted: the fixtures' picture is dark grey there.
int lightPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) > 200)
                ++count;
    return count;
}

} // namespace

class TestSync : public QObject
{
    Q_OBJECT
private:
    // The panel the picture goes in, shown: the clock starts once the first frame is painted.
    std::unique_ptr<QWidget> m_panel;

    bool textShown(const Player& player) const
    {
        const QImage image = player.videoWidget()->grab().toImage();
        return lightPixels(image, subtitleBand(player.pictureRect())) > 200;
    }

    int frameShown(const Player& player) const
    {
        return readBarcode(player.videoWidget()->grab().toImage(), player.pictureRect());
    }

private Q_SLOTS:
    void init()
    {
        m_panel = std::make_unique<QWidget>();
        m_panel->resize(640, 360);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    }
    void cleanup() { m_panel.reset(); }

    void soundMoves_data()
    {
        QTest::addColumn<int>("delay");
        QTest::newRow("none") << 0;
        QTest::newRow("500 ms later") << 500;
        QTest::newRow("300 ms earlier") << -300;
    }
    // Set before the file opens, the delay holds for it: each beep is heard that much after (or
    // before) its frame is due, and the picture keeps its pace.
    void soundMoves()
    {
        QFETCH(int, delay);
        if (!PulseServer::available() || !MonitorRecorder::available())
            QSKIP("the sound server and parec are needed");
        SoundServer sound;
        const QString trouble = sound.start();
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
        Timeline timeline(*sound.recorder);

        Player player;
        QSignalSpy changes(&player, &Player::delaysChanged);
        player.setAudioDelay(delay);
        QCOMPARE(changes.count(), delay != 0 ? 1 : 0);
        QVERIFY(player.open(fixturePath(QStringLiteral("sync.mp4")), m_panel.get(), true));
        QCOMPARE(player.audioDelay(), delay);
        QVERIFY(player.play());
        QVERIFY(timeline.watchUntil(player, [&] { return player.position() > 6.3; }));

        std::vector<double> misses;
        const QString failure = beepsAgainst(timeline, {2, 3, 4, 5}, delay, misses);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(allWithin(misses, ToleranceMs), qPrintable(describe(misses)));
        QVERIFY2(timeline.paceSpreadMs(1.0) < 60, qPrintable(QString::number(timeline.paceSpreadMs(1.0))));
    }

    // Ten seconds early, the sound is read that far ahead of the picture (whose compressed
    // frames wait in the decoder's queues meanwhile) and still heard in its place.
    void soundTenSecondsEarly()
    {
        if (!PulseServer::available() || !MonitorRecorder::available())
            QSKIP("the sound server and parec are needed");
        SoundServer sound;
        const QString trouble = sound.start();
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
        Timeline timeline(*sound.recorder);

        Player player;
        player.setAudioDelay(-10000);
        QVERIFY(player.open(fixturePath(QStringLiteral("sync_far.mkv")), m_panel.get(), true));
        QVERIFY(player.play());
        QVERIFY(timeline.watchUntil(player, [&] { return player.position() > 3.0; }));
        // The beep of 12 s, heard as the picture passes 2 s.
        const std::optional<double> due = timeline.pictureMs(2.0);
        QVERIFY(due);
        const std::vector<double> beeps = timeline.beepsMs();
        QCOMPARE(beeps.size(), size_t(1));
        const std::vector<double> misses{beeps.front() - *due};
        QVERIFY2(allWithin(misses, ToleranceMs), qPrintable(describe(misses)));
    }

    // Changed while playing, the sound moves within a moment, later and then earlier, with the
    // picture going on at its pace and the position where it was.
    void changedWhilePlaying()
    {
        if (!PulseServer::available() || !MonitorRecorder::available())
            QSKIP("the sound server and parec are needed");
        SoundServer sound;
        const QString trouble = sound.start();
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
        Timeline timeline(*sound.recorder);

        Player player;
        QVERIFY(player.open(fixturePath(QStringLiteral("sync.mp4")), m_panel.get(), true));
        const int generation = player.pipelineGeneration();
        QVERIFY(player.play());
        QVERIFY(timeline.watchUntil(player, [&] { return player.position() > 1.4; }));
        player.setAudioDelay(500);
        QVERIFY(timeline.watchUntil(player, [&] { return player.position() > 4.4; }));
        player.setAudioDelay(-300);
        QVERIFY(timeline.watchUntil(player, [&] { return player.position() > 7.3; }));
        QCOMPARE(player.pipelineGeneration(), generation);

        std::vector<double> misses;
        QString failure = beepsAgainst(timeline, {1}, 0, misses);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The first beep after a change is 600 ms away from it, past what the output held.
        failure = beepsAgainst(timeline, {2, 3}, 500, misses);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The beep of 4 s was to be heard 100 ms after the change: the sound placed earlier
        // takes its place, and that of 5 s comes 300 ms after the change.
        failure = beepsAgainst(timeline, {5, 6, 7}, -300, misses);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(allWithin(misses, ToleranceMs), qPrintable(describe(misses)));
        QVERIFY2(timeline.paceSpreadMs(1.0) < 60, qPrintable(QString::number(timeline.paceSpreadMs(1.0))));
    }

    // Changed while paused: the frame and the position stay; running again, the sound is heard
    // by the new delay from the first beep on.
    void changedWhilePaused()
    {
        if (!PulseServer::available() || !MonitorRecorder::available())
            QSKIP("the sound server and parec are needed");
        SoundServer sound;
        const QString trouble = sound.start();
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
        Timeline timeline(*sound.recorder);

        Player player;
        player.setAudioDelay(-300);
        QVERIFY(player.open(fixturePath(QStringLiteral("sync.mp4")), m_panel.get(), true));
        QVERIFY(player.play());
        QVERIFY(timeline.watchUntil(player, [&] { return player.position() > 2.5; }));
        player.pause();
        const double position = player.position();
        QTRY_COMPARE(frameShown(player), frameAt(position));
        player.setAudioDelay(500);
        QCOMPARE(player.position(), position);
        QCOMPARE(frameShown(player), frameAt(position));
        QVERIFY(player.play());
        QVERIFY(timeline.watchUntil(player, [&] { return player.position() > 5.3; }));

        std::vector<double> misses;
        QString failure = beepsAgainst(timeline, {1, 2}, -300, misses);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = beepsAgainst(timeline, {3, 4}, 500, misses);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(allWithin(misses, ToleranceMs), qPrintable(describe(misses)));
    }

    void subtitleDelay_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("track");         // the subtitle track chosen; -2: the default
        QTest::addColumn<double>("position");   // paused there
        QTest::addColumn<QList<int>>("delays"); // the first one set before the file opens
        QTest::addColumn<QList<bool>>("shown"); // text over the frame with each delay, in turn
        const QString mkv = QStringLiteral("subs.mkv");
        const QString sidecar = QStringLiteral("sidecar.mp4");
        // subs.mkv: "jpn", the default, from 0.0 to 2.5 s; "eng" from 3.0 to 4.0 s (Matroska
        // keeps milliseconds, and its streams start 21 ms in: the times asked for stay clear of
        // the cues' edges).
        QTest::newRow("stream track, within its cue")
            << mkv << -2 << 2.2 << QList<int>{0, 1000, -500, 0} << QList<bool>{true, true, false, true};
        QTest::newRow("stream track, after its cue")
            << mkv << -2 << 2.7 << QList<int>{0, 1000, -500, 0} << QList<bool>{false, true, false, false};
        // The cue half a second ahead of the frame on show, read as the demuxer passed it.
        QTest::newRow("stream track, before the next cue")
            << mkv << 0 << 2.7 << QList<int>{0, -500, 1000, -500} << QList<bool>{false, true, false, true};
        QTest::newRow("stream track, later by a second")
            << mkv << 0 << 3.5 << QList<int>{1000, 0, -400, 1000} << QList<bool>{false, true, true, false};
        // sidecar.mp4 (frame n from n / 30 s) with sidecar.srt beside it: "SIDECAR" from 0.0 to
        // 2.0 s. The cue's first and last frames: exactly the delay, no more.
        QTest::newRow("subtitle file") << sidecar << -2 << 1.5 << QList<int>{0, -500, 1000, -450}
                                       << QList<bool>{true, false, true, true};
        QTest::newRow("subtitle file, before its cue")
            << sidecar << -2 << 0.5 << QList<int>{1000, 500, 0, 550} << QList<bool>{false, true, true, false};
        QTest::newRow("subtitle file, the cue's start moved")
            << sidecar << -2 << 1.0 << QList<int>{1000, 1050, 950, 1000}
            << QList<bool>{true, false, true, true};
        QTest::newRow("subtitle file, the cue's end moved")
            << sidecar << -2 << 1.5 << QList<int>{-500, -450, -550, -450}
            << QList<bool>{false, true, false, true};
    }
    // A paused frame shows the cue of its time less the delay, as soon as the delay changes;
    // the frame and the position stay.
    void subtitleDelay()
    {
        QFETCH(QString, fixture);
        QFETCH(int, track);
        QFETCH(double, position);
        QFETCH(QList<int>, delays);
        QFETCH(QList<bool>, shown);
        Player player;
        player.setSubtitleDelay(delays.front());
        QVERIFY(player.open(fixturePath(fixture), m_panel.get(), true));
        if (track != -2)
            QVERIFY(player.selectTrack(TrackKind::Subtitle, track));
        player.seek(position);
        // Within a frame in Matroska, exactly in MP4.
        const int tolerance = fixture.endsWith(QLatin1String(".mkv")) ? 1 : 0;
        QTRY_VERIFY(frameShown(player) >= 0 && std::abs(frameShown(player) - frameAt(position)) <= tolerance);
        const int frame = frameShown(player);
        for (qsizetype i = 0; i < delays.size(); ++i) {
            player.setSubtitleDelay(delays[i]);
            QCOMPARE(player.subtitleDelay(), delays[i]);
            const QByteArray at = QByteArray::number(position) + " s, delay " + QByteArray::number(delays[i]);
            QTRY_VERIFY2(textShown(player) == shown[i], at.constData());
            QCOMPARE(frameShown(player), frame);
            QCOMPARE(player.position(), position);
        }
    }
};

QTEST_MAIN(TestSync)
#include "tst_sync.moc"
