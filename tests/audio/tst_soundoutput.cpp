// What the player's graph sends to the sound server, measured where the sound ends up: the
// monitor of the test server's sink, recorded by `parec`. Runs against PulseAudio and, with
// KINOVUE_SOUND_SERVER=pipewire, against PipeWire with its PulseAudio service.
#include "barcode.h"
#include "fixtures.h"
#include "graphs.h"
#include "monitorrecorder.h"
#include "platform/audio/outputmeter.h"
#include "platform/media/devices.h"
#include "platform/media/filtergraph.h"
#include "platform/media/videorenderer.h"
#include "pulseserver.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace media;

using mediatest::frameShown;
using mediatest::position;

namespace {

constexpr int SampleRate = MonitorSampleRate;

float peakOf(const std::vector<float>& samples)
{
    float peak = 0;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// The meter's reading of the left channel since the last read.
float leftPeak(audio::OutputMeter& meter)
{
    const std::vector<float> peaks = meter.channelsPeakValues();
    return peaks.empty() ? 0.0f : peaks[0];
}

// The graph's events as they come; a QTRY condition is evaluated more than once, so what was
// taken is remembered.
class GraphEvents
{
public:
    explicit GraphEvents(FilterGraph& graph) : m_graph(graph) {}
    bool seen(long wanted)
    {
        while (const std::optional<GraphEvent> event = m_graph.getEvent(0))
            m_seen.push_back(event->code);
        return std::find(m_seen.begin(), m_seen.end(), wanted) != m_seen.end();
    }

private:
    FilterGraph& m_graph;
    std::vector<long> m_seen;
};

} // namespace

class TestSoundOutput : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PulseEnvironment> m_env;
    std::unique_ptr<PulseServer> m_server;

    // A server of the test's own with the 48 kHz stereo null sink "spk" (or no sink at all).
    bool startServer(bool withSink = true)
    {
        m_env = std::make_unique<PulseEnvironment>();
        m_server = std::make_unique<PulseServer>(*m_env, withSink ? QStringList{PulseServer::nullSink(2)}
                                                                  : QStringList());
        return m_server->waitReady();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!PulseServer::available() || !MonitorRecorder::available())
            QSKIP("the sound server and parec are needed");
    }
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
    }

    void volumeCurve_data()
    {
        QTest::addColumn<long>("volume"); // as the volume dial sends it
        QTest::addColumn<double>("peak"); // on the monitor, of the 0.5 tone
        // The dial's curve: level 100 is 0, 75 is -6.25 dB, 50 is -18.75 dB, 25 is -43.75 dB,
        // and level 0 is -10000, silence.
        QTest::newRow("level 100") << 0L << 0.5;
        QTest::newRow("level 75") << -625L << 0.5 * std::pow(10.0, -6.25 / 20);
        QTest::newRow("level 50") << -1875L << 0.5 * std::pow(10.0, -18.75 / 20);
        QTest::newRow("level 25") << -4375L << 0.5 * std::pow(10.0, -43.75 / 20);
        QTest::newRow("level 0") << -10000L << 0.0;
    }
    // The 0.5 tone, played at a volume of the dial's curve, reaches the sink at that level, and
    // the output meter reads the same.
    void volumeCurve()
    {
        QFETCH(long, volume);
        QFETCH(double, peak);
        QVERIFY2(startServer(), m_server->output().constData());
        auto meter = audio::OutputMeter::create();
        QVERIFY(meter);
        MonitorRecorder recorder;
        QVERIFY2(recorder.started(), recorder.errors().constData());

        auto graph = FilterGraph::create();
        QCOMPARE(graph->renderFile(fixturePath(QStringLiteral("tone.wav"))), S_OK);
        QCOMPARE(graph->setVolume(volume), S_OK);
        GraphEvents events(*graph);
        QCOMPARE(graph->run(), S_OK);
        float meterPeak = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (meterPeak = std::max(meterPeak, leftPeak(*meter)), events.seen(EC_COMPLETE)), 15000);
        // Ended: the last of the sound reaches the monitor within the sink's latency. Half a
        // second of quiet after the tone (or, at silence, two seconds of recording after the
        // end) shows that it has.
        const size_t recordedAtEnd = recorder.left().size();
        QTRY_VERIFY_WITH_TIMEOUT(
            (meterPeak = std::max(meterPeak, leftPeak(*meter)),
             peak > 0 ? soundIn(recorder.left(), 0.001f).end > 0 &&
                            recorder.left().size() > soundIn(recorder.left(), 0.001f).end + SampleRate / 2
                      : recorder.left().size() > recordedAtEnd + 2 * SampleRate),
            15000);

        const std::vector<float>& left = recorder.left();
        const double measured = peakOf(left);
        const QByteArray report = "monitor peak " + QByteArray::number(measured, 'g', 5) + ", meter " +
                                  QByteArray::number(meterPeak, 'g', 5) + ", expected " +
                                  QByteArray::number(peak, 'g', 5) + " over " +
                                  QByteArray::number(qulonglong(left.size())) + " samples";
        qInfo("%s", report.constData());
        if (peak == 0) {
            QVERIFY2(measured == 0, report.constData());
            QVERIFY2(meterPeak == 0, report.constData());
        } else {
            // 2% and a 16-bit step: the sink may mix in 16 bits.
            QVERIFY2(std::fabs(measured - peak) <= peak * 0.02 + 1.0 / 32768, report.constData());
            QVERIFY2(std::fabs(meterPeak - peak) <= peak * 0.02 + 1.0 / 32768, report.constData());
        }
    }

    // The dial turned while the tone plays (as the player applies it after starting): the rest
    // of the tone reaches the sink at the new level.
    void volumeChangedWhilePlaying()
    {
        QVERIFY2(startServer(), m_server->output().constData());
        MonitorRecorder recorder;
        QVERIFY2(recorder.started(), recorder.errors().constData());
        auto graph = FilterGraph::create();
        QCOMPARE(graph->renderFile(fixturePath(QStringLiteral("tone.wav"))), S_OK);
        GraphEvents events(*graph);
        QCOMPARE(graph->run(), S_OK);
        // Well before the end, so that the last of the tone has not left the pipeline yet.
        QTRY_VERIFY_WITH_TIMEOUT(position(*graph) > 0.2, 10000);
        QCOMPARE(graph->setVolume(-1875), S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(events.seen(EC_COMPLETE), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(soundIn(recorder.left(), 0.001f).end > 0 &&
                                     recorder.left().size() >
                                         soundIn(recorder.left(), 0.001f).end + SampleRate / 2,
                                 15000);

        // The last 0.2 s of the tone.
        const std::vector<float>& left = recorder.left();
        const Span span = soundIn(left, 0.001f);
        const std::vector<float> tail(left.begin() + long(span.end - SampleRate / 5),
                                      left.begin() + long(span.end));
        const double expected = 0.5 * std::pow(10.0, -18.75 / 20);
        const QByteArray report = "tail peak " + QByteArray::number(peakOf(tail), 'g', 5) + ", expected " +
                                  QByteArray::number(expected, 'g', 5);
        qInfo("%s", report.constData());
        QVERIFY2(std::fabs(peakOf(tail) - expected) <= expected * 0.02 + 1.0 / 32768, report.constData());
    }

    void rateKeepsThePitch_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("0.5x") << 0.5;
        QTest::newRow("2.0x") << 2.0;
        QTest::newRow("5.0x") << 5.0;
    }
    // The 2 s tone of 1 kHz, played at another rate, lasts 2 s / rate on the sink and keeps its
    // pitch (without the tempo filter it would sound at rate x 1 kHz).
    void rateKeepsThePitch()
    {
        QFETCH(double, rate);
        QVERIFY2(startServer(), m_server->output().constData());
        MonitorRecorder recorder;
        QVERIFY2(recorder.started(), recorder.errors().constData());

        auto graph = FilterGraph::create();
        QCOMPARE(graph->renderFile(fixturePath(QStringLiteral("tone.wav"))), S_OK);
        QCOMPARE(graph->pause(), S_OK);
        QCOMPARE(graph->setRate(rate), S_OK);
        GraphEvents events(*graph);
        QCOMPARE(graph->run(), S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(events.seen(EC_COMPLETE), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(soundIn(recorder.left(), 0.01f).end > 0 &&
                                     recorder.left().size() >
                                         soundIn(recorder.left(), 0.01f).end + SampleRate / 2,
                                 15000);

        const Span span = soundIn(recorder.left(), 0.01f);
        const double seconds = double(span.length()) / SampleRate;
        const double frequency = frequencyIn(recorder.left(), span);
        const QByteArray report = "played " + QByteArray::number(seconds, 'f', 3) + " s at " +
                                  QByteArray::number(frequency, 'f', 1) + " Hz";
        qInfo("rate %.1f: %s", rate, report.constData());
        QVERIFY2(std::fabs(seconds - 2.0 / rate) <= 0.1 * 2.0 / rate + 0.05, report.constData());
        QVERIFY2(std::fabs(frequency - 1000) <= 20, report.constData());
    }

    void serverWithoutOutputDevice_data()
    {
        QTest::addColumn<bool>("whilePlaying"); // else from the start
        QTest::newRow("from the start") << false;
        QTest::newRow("removed while playing") << true;
    }
    // A server that runs but has no output device, from the start or from a moment while the
    // file plays: the picture plays on at real speed on the silent clock, as it does with no
    // server at all. Only the loss of a playing output is reported.
    void serverWithoutOutputDevice()
    {
        QFETCH(bool, whilePlaying);
        if (!whilePlaying && PulseServer::kind() == PulseServer::Kind::PipeWire)
            QSKIP("PipeWire offers a dummy output whenever it has no sink");
        QVERIFY2(startServer(whilePlaying), m_server->output().constData());
        auto graph = FilterGraph::create();
        auto renderer = VideoRenderer::create(VideoRendererKind::Vmr7);
        graph->addFilter(renderer, QStringLiteral("Video Mix Renderer"));
        QCOMPARE(graph->renderFile(fixturePath(QStringLiteral("clip720.mp4"))), S_OK);
        GraphEvents events(*graph);
        QCOMPARE(graph->run(), S_OK);
        if (whilePlaying) {
            QTRY_VERIFY_WITH_TIMEOUT(position(*graph) > 0.5, 10000);
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"),
                        {QStringLiteral("unload-module"), QStringLiteral("module-null-sink")});
            QVERIFY(pactl.waitForFinished(10000) && pactl.exitCode() == 0);
        }
        const double from = position(*graph);
        QTRY_VERIFY_WITH_TIMEOUT(position(*graph) > from + 1.5, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(*graph) > int(from * 30) + 45, 10000);
        if (!whilePlaying)
            QVERIFY(!events.seen(EC_ERRORABORT));
    }

    // An output device listed a moment ago and gone since is refused when bound, rather than
    // giving a renderer whose stream can never start.
    void boundDeviceThatIsGone()
    {
        QVERIFY2(startServer(), m_server->output().constData());
        std::vector<DeviceMoniker> monikers;
        QCOMPARE(DeviceEnumerator::createClassEnumerator(CLSID_AudioRendererCategory, monikers), S_OK);
        QCOMPARE(monikers.size(), size_t(2));
        QCOMPARE(monikers[0].friendlyName(), DefaultAudioDeviceName);

        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("unload-module"), QStringLiteral("module-null-sink")});
        QVERIFY(pactl.waitForFinished(10000) && pactl.exitCode() == 0);
        std::shared_ptr<Filter> filter;
        QCOMPARE(monikers[1].bindToObject(filter), VFW_E_NO_AUDIO_HARDWARE);
        QVERIFY(!filter);
        // The default output is always there (silent when the server has none).
        QCOMPARE(monikers[0].bindToObject(filter), S_OK);
        QVERIFY(filter);
    }
};

QTEST_MAIN(TestSoundOutput)
#include "tst_soundoutput.moc"
