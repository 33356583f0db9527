#include "fixtures.h"
#include "platform/audio/outputmeter.h"
#include "pulseserver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <cmath>

// The output meter against a real sound server of the test's own (PulseAudio, or PipeWire with
// KINOVUE_SOUND_SERVER=pipewire), fed by paplay.
class TestOutputMeter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void levels_data();
    void levels();
    void unavailable_data();
    void unavailable();
    void serverGoesAwayAndComesBack();
};

namespace {

enum class Server
{
    None,
    WithoutSink,
    Frozen
};

QByteArray describe(const std::vector<float>& values)
{
    QByteArray text;
    for (float v : values)
        text += QByteArray::number(v, 'f', 4) + ' ';
    return text;
}

bool silent(const std::vector<float>& values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; });
}

// Reads the meter as the player does and keeps the highest reading of each channel. Each read
// clears the meter, and a QTRY condition is evaluated more than once, so conditions look at what
// the reads so far have seen rather than at the latest read alone.
struct MeterReader
{
    explicit MeterReader(audio::OutputMeter& m) : meter(m) {}

    const std::vector<float>& read()
    {
        last = meter.channelsPeakValues();
        ++reads;
        highest.resize(std::max(highest.size(), last.size()), 0.0f);
        for (size_t c = 0; c < last.size(); ++c)
            highest[c] = std::max(highest[c], last[c]);
        return last;
    }
    float highestOf(size_t channel) const { return channel < highest.size() ? highest[channel] : 0.0f; }
    void forget() { highest.clear(); }

    audio::OutputMeter& meter;
    std::vector<float> last;
    std::vector<float> highest;
    int reads = 0;
};

// One second of 48 kHz stereo 16-bit zeros.
QByteArray silence()
{
    return QByteArray(48000 * 2 * 2, '\0');
}

} // namespace

void TestOutputMeter::initTestCase()
{
    if (!PulseServer::available() || !Playback::available())
        QSKIP("pulseaudio and paplay are needed");
}

void TestOutputMeter::levels_data()
{
    QTest::addColumn<int>("sinkChannels");
    QTest::addColumn<QString>("fixture"); // empty: raw silence
    QTest::addColumn<std::vector<float>>("expected");

    QTest::newRow("left only, stereo sink") << 2 << "tone_left.wav" << std::vector<float>{0.5f, 0.0f};
    QTest::newRow("both, stereo sink") << 2 << "tone.wav" << std::vector<float>{0.5f, 0.5f};
    QTest::newRow("silence, stereo sink") << 2 << "" << std::vector<float>{0.0f, 0.0f};
    // The server mixes the stereo file down to the sink's one channel: PulseAudio as
    // (left + right) / 2, PipeWire as (left + right) / sqrt(2).
    const float down = PulseServer::kind() == PulseServer::Kind::PipeWire ? float(M_SQRT1_2) : 0.5f;
    QTest::newRow("both, mono sink") << 1 << "tone.wav" << std::vector<float>{down};
    QTest::newRow("left only, mono sink") << 1 << "tone_left.wav" << std::vector<float>{0.5f * down};
}

// Reads every 50 ms, as the player does, while a file plays; the highest reading of each channel
// must be the file's level on that channel, and the meter falls back to zero once it ends.
void TestOutputMeter::levels()
{
    QFETCH(int, sinkChannels);
    QFETCH(QString, fixture);
    QFETCH(std::vector<float>, expected);

    PulseEnvironment env;
    PulseServer server(env, {PulseServer::nullSink(sinkChannels)});
    QVERIFY2(server.waitReady(), server.output());
    auto meter = audio::OutputMeter::create();
    QVERIFY(meter);
    QCOMPARE(meter->channelCount(), int(expected.size()));

    auto playback = fixture.isEmpty() ? Playback::raw(silence()) : Playback::file(fixturePath(fixture));
    MeterReader reader(*meter);
    QTRY_VERIFY_WITH_TIMEOUT((reader.read(), playback->finished()), 15000);
    QVERIFY(playback->succeeded());
    for (size_t c = 0; c < expected.size(); ++c)
        QVERIFY2(std::abs(reader.highestOf(c) - expected[c]) <= 0.02f,
                 "highest " + describe(reader.highest) + "expected " + describe(expected) + "over " +
                     QByteArray::number(reader.reads) + " reads");

    QTRY_VERIFY2(silent(reader.read()), "still reading " + describe(reader.last));
    QCOMPARE(reader.last.size(), expected.size());
}

void TestOutputMeter::unavailable_data()
{
    QTest::addColumn<Server>("server");
    QTest::newRow("no server") << Server::None;
    QTest::newRow("server without sink") << Server::WithoutSink;
    // Connecting works (the socket is there) but nothing answers: create() must give up.
    QTest::newRow("server not answering") << Server::Frozen;
}

void TestOutputMeter::unavailable()
{
    QFETCH(Server, server);
    if (server == Server::WithoutSink && PulseServer::kind() == PulseServer::Kind::PipeWire)
        QSKIP("PipeWire offers a dummy output whenever it has no sink");
    PulseEnvironment env;
    std::unique_ptr<PulseServer> running;
    if (server != Server::None) {
        const QStringList sinks =
            server == Server::WithoutSink ? QStringList() : QStringList{PulseServer::nullSink(2)};
        running = std::make_unique<PulseServer>(env, sinks);
        QVERIFY2(running->waitReady(), running->output());
        if (server == Server::Frozen)
            running->freeze();
    }
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!audio::OutputMeter::create());
    qInfo("create() gave up after %lld ms", timer.elapsed());
}

// While a tone plays the server dies: zeros from then on, same channel count, no crash. A new
// server (here with a mono sink) is found again without the player asking.
void TestOutputMeter::serverGoesAwayAndComesBack()
{
    PulseEnvironment env;
    auto server = std::make_unique<PulseServer>(env, QStringList{PulseServer::nullSink(2)});
    QVERIFY2(server->waitReady(), server->output());
    auto meter = audio::OutputMeter::create();
    QVERIFY(meter);
    MeterReader reader(*meter);
    auto playback = Playback::file(fixturePath(QStringLiteral("tone.wav")));
    QTRY_VERIFY_WITH_TIMEOUT((reader.read(), reader.highestOf(0) > 0.4f), 10000);

    server->kill();
    int silentReads = 0;
    QTRY_VERIFY2((silentReads = silent(reader.read()) ? silentReads + 1 : 0) >= 20,
                 "reading " + describe(reader.last));
    QCOMPARE(reader.last.size(), size_t(2));
    QCOMPARE(meter->channelCount(), 2);

    server = std::make_unique<PulseServer>(env, QStringList{PulseServer::nullSink(1)});
    QVERIFY2(server->waitReady(), server->output());
    QTRY_COMPARE_WITH_TIMEOUT(meter->channelCount(), 1, 15000);
    reader.forget();
    playback = Playback::file(fixturePath(QStringLiteral("tone.wav")));
    QTRY_VERIFY_WITH_TIMEOUT((reader.read(), playback->finished()), 15000);
    QCOMPARE(reader.last.size(), size_t(1));
    const float mono = PulseServer::kind() == PulseServer::Kind::PipeWire ? float(M_SQRT1_2) : 0.5f;
    QVERIFY2(std::abs(reader.highestOf(0) - mono) <= 0.02f, "highest " + describe(reader.highest));
}

QTEST_GUILESS_MAIN(TestOutputMeter)
#include "tst_outputmeter.moc"
