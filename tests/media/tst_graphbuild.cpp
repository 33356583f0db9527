/*
 * Builds filter graphs from fixture files, joins and parts pins by hand, and takes graphs down
 * again, checking filter names, pin peers and result codes on the way. Two kinds of build are
 * covered: renderFile, which adds and connects the filters itself, and the ASF reader path, where
 * the test adds, loads and connects each filter. Teardown follows one order: stop the graph,
 * disconnect both ends of each connection, then remove the filters. The last test repeats whole
 * build and teardown cycles and compares the process's thread and descriptor counts before and
 * after.
 */
#include "tst_graphbuild.h"

#include "mediatest.h"
#include "platform/media/devices.h"
#include "platform/media/sources.h"
#include "platform/media/videowindow.h"

#include <QTcpServer>
#include <QTemporaryDir>

using namespace media;
using mediatest::GraphFixture;

namespace {

// Keeps the order of enumFilters, so comparing with a list checks the order of the filters as well
// as which ones are there.
QStringList filterNames(FilterGraph& graph)
{
    QStringList names;
    for (const auto& f : graph.enumFilters())
        names << f->name();
    return names;
}

// Null when the filter has no pin or more than one. A source with a video and an audio output
// therefore gives null here, and its pins have to be reached through enumPins or from the other
// end.
std::shared_ptr<Pin> onlyPin(const std::shared_ptr<Filter>& filter)
{
    const std::vector<std::shared_ptr<Pin>> pins = filter->enumPins();
    return pins.size() == 1 ? pins.front() : nullptr;
}

// Passes null through, so peerOf(onlyPin(filter)) is null for an unconnected pin and also for a
// filter without exactly one pin. A test that expects null can't tell these cases apart.
std::shared_ptr<Pin> peerOf(const std::shared_ptr<Pin>& pin)
{
    return pin ? pin->connectedTo() : nullptr;
}

// QDir::System matters for /proc/self/fd: its links to sockets and pipes point at nothing QDir can
// resolve, and would be left out of the count without it. Reading that folder takes a descriptor
// of its own, which adds the same to each sample and so cancels out in a comparison.
int entriesIn(const char* dir)
{
    return int(QDir(QString::fromLatin1(dir))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                   .size());
}

} // namespace

void TestGraphBuild::renderVideoAndAudio()
{
    GraphFixture p("clip720.mp4");
    QCOMPARE(p.rendered, S_OK);
    // Most recently added first: the audio renderer, the source (named after the file), ours.
    QCOMPARE(filterNames(*p.graph), QStringList({DefaultAudioDeviceName, fixturePath("clip720.mp4"),
                                                 QStringLiteral("Video Mix Renderer")}));

    const auto videoPeer = peerOf(onlyPin(p.renderer));
    QVERIFY(videoPeer);
    QCOMPARE(videoPeer->direction(), PinDirection::Output);
    QCOMPARE(videoPeer->filter()->name(), fixturePath("clip720.mp4"));
    // The connection is recorded at both ends: the peer's peer is the pin the walk started from.
    QCOMPARE(peerOf(videoPeer), onlyPin(p.renderer));

    const auto audio = p.graph->findFilterByName(DefaultAudioDeviceName);
    QVERIFY(audio);
    const auto audioPeer = peerOf(onlyPin(audio));
    QVERIFY(audioPeer);
    // One source filter feeds both renderers; the sound does not get a second source for the same
    // file.
    QCOMPARE(audioPeer->filter(), videoPeer->filter());

    QCOMPARE(p.graph->videoSize(), QSize(1280, 720));
    const double duration = p.graph->duration();
    QVERIFY2(qAbs(duration - 4.0) < 0.1, qPrintable(QString::number(duration)));
    QCOMPARE(p.graph->state(), FilterState::Stopped);
}

void TestGraphBuild::renderAudioOnly()
{
    GraphFixture p("audio.m4a");
    QCOMPARE(p.rendered, S_OK);
    QVERIFY(!onlyPin(p.renderer)->connectedTo());
    QVERIFY(peerOf(onlyPin(p.graph->findFilterByName(DefaultAudioDeviceName))));
    QVERIFY(p.graph->videoSize().isEmpty());
    const double duration = p.graph->duration();
    QVERIFY2(qAbs(duration - 3.0) < 0.1, qPrintable(QString::number(duration)));
    // An audio-only graph still runs, with the unconnected renderer left out.
    QCOMPARE(p.graph->run(), S_OK);
    QTRY_VERIFY(mediatest::position(*p.graph) > 0.2);
}

void TestGraphBuild::renderFailureLeavesGraph_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<HResult>("expected");
    QTest::newRow("not media") << fixturePath("notmedia.mp4") << VFW_E_UNKNOWN_FILE_TYPE;
    QTest::newRow("missing") << fixturePath("no-such-file.mp4") << E_FILE_NOT_FOUND;
    // A path that exists but is a folder has to be told apart from a missing one, hence a code
    // different from the row above.
    QTest::newRow("folder") << QDir::tempPath() << E_ACCESS_DENIED;
    QTest::newRow("empty") << QString() << E_INVALIDARG;
}

void TestGraphBuild::renderFailureLeavesGraph()
{
    QFETCH(QString, path);
    QFETCH(HResult, expected);
    GraphFixture p;
    // Its own error, not the build's time-out (VFW_E_TIMEOUT). How long the failure takes is
    // measured by bench/transport.sh.
    QCOMPARE(p.graph->renderFile(path), expected);
    // Only the renderer that the fixture put in is left: a failed render leaves no source or audio
    // renderer behind.
    QCOMPARE(filterNames(*p.graph), QStringList({QStringLiteral("Video Mix Renderer")}));
    QVERIFY(!peerOf(onlyPin(p.renderer)));
    // The graph is as good as new.
    QCOMPARE(p.graph->renderFile(fixturePath("clip_b.mp4")), S_OK);
    QVERIFY(peerOf(onlyPin(p.renderer)));
}

void TestGraphBuild::urlWaitIsBounded()
{
    // A server that takes the connection and never answers.
    QTcpServer server;
    // No port is given, so the system picks a free one, and the URL below takes it from
    // serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost));
    GraphFixture p;
    const QString url = QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(server.serverPort());
    // The call is synchronous and no QTRY_ macro limits it, so renderFile itself has to give up.
    QCOMPARE(p.graph->renderFile(url), VFW_E_TIMEOUT);
    QCOMPARE(filterNames(*p.graph), QStringList({QStringLiteral("Video Mix Renderer")}));
}

void TestGraphBuild::teardownAsThePlayerDoes()
{
    GraphFixture p("clip720.mp4");
    QCOMPARE(p.rendered, S_OK);
    auto* window = p.renderer->window();
    auto owner = std::make_unique<QWidget>();
    owner->resize(320, 240);
    owner->show();
    p.graph->videoWindow()->putOwner(owner.get());
    QVERIFY(window->isVisible());
    p.graph->run();
    QTRY_VERIFY(mediatest::position(*p.graph) > 0.1);

    QCOMPARE(p.graph->stop(), S_OK);
    for (const auto& filter : p.graph->enumFilters()) {
        for (const auto& pin : filter->enumPins()) {
            if (const std::shared_ptr<Pin> peer = pin->connectedTo()) {
                // disconnect() clears just the end it is called on, so both are called. When the
                // loops later come to the peer, its connectedTo() is already null and the pair is
                // skipped; a second disconnect would return S_FALSE and fail the comparison.
                QCOMPARE(peer->disconnect(), S_OK);
                QCOMPARE(pin->disconnect(), S_OK);
            }
        }
    }
    // The owner is still shown, so the video window must have been hidden itself.
    QVERIFY(!window->isVisible());
    for (const auto& filter : p.graph->enumFilters())
        QVERIFY(!peerOf(onlyPin(filter)) || filter->name() == fixturePath("clip720.mp4"));
    int removed = 0;
    // The list is fetched anew on each pass because removing a filter changes it. The limit of 3
    // (audio renderer, source, video renderer) ends the loop if a removal reports success but
    // leaves its filter in.
    while (!p.graph->enumFilters().empty()) {
        QCOMPARE(p.graph->removeFilter(p.graph->enumFilters()[0]), S_OK);
        QVERIFY(++removed <= 3);
    }
    QCOMPARE(removed, 3);
    QVERIFY(!p.renderer->graph());
    QVERIFY(p.renderer->name().isEmpty());
    // The renderer outlives its graph, as the player keeps it until the next file.
    p.graph.reset();
    QVERIFY(!window->isVisible());
    // The null buffer asks for the image's size alone; without a connection even that is refused.
    long size = 0;
    QCOMPARE(p.renderer->getCurrentImage(&size, nullptr), VFW_E_NOT_CONNECTED);
}

void TestGraphBuild::disconnectIsPerEnd()
{
    GraphFixture p("clip_b.mp4");
    const auto input = onlyPin(p.renderer);
    const auto output = peerOf(input);
    QVERIFY(output);
    QCOMPARE(output->disconnect(), S_OK);
    // The input keeps its end until it is disconnected itself.
    QCOMPARE(peerOf(input), output);
    QVERIFY(!peerOf(output));
    // One end still held is enough to refuse a new connection, although the output is already
    // free.
    QCOMPARE(p.graph->connect(output, input), VFW_E_ALREADY_CONNECTED);
    QCOMPARE(input->disconnect(), S_OK);
    QVERIFY(!peerOf(input));
    // Nothing was left to disconnect: S_FALSE, which still counts as success.
    QCOMPARE(input->disconnect(), S_FALSE);
    // And the two connect again.
    QCOMPARE(p.graph->connect(output, input), S_OK);
    QCOMPARE(peerOf(input), output);
    // A decoded picture shows that data flows over the new connection, beyond the pins naming each
    // other.
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QVERIFY(!mediatest::currentImage(*p.graph).isNull());
}

void TestGraphBuild::asfReaderFallback()
{
    GraphFixture p;
    const auto reader = createAsfReader();
    QVERIFY(reader);
    QVERIFY(reader->enumPins().empty());
    // The reader joins the graph before load(), which returns VFW_E_WRONG_STATE outside one.
    QCOMPARE(p.graph->addFilter(reader, QStringLiteral("WM ASF Reader")), S_OK);
    QCOMPARE(reader->load(fixturePath("clip720.mp4")), S_OK);
    const std::vector<std::shared_ptr<Pin>> pins = reader->enumPins();
    QCOMPARE(int(pins.size()), 1); // the audio stream; the video stream is not offered
    QCOMPARE(pins[0]->direction(), PinDirection::Output);

    std::vector<DeviceMoniker> monikers;
    QCOMPARE(DeviceEnumerator::createClassEnumerator(CLSID_AudioRendererCategory, monikers), S_OK);
    std::shared_ptr<Filter> audio;
    for (const auto& m : monikers)
        if (m.friendlyName() == DefaultAudioDeviceName)
            QCOMPARE(m.bindToObject(audio), S_OK);
    QVERIFY(audio);
    QCOMPARE(p.graph->addFilter(audio, DefaultAudioDeviceName), S_OK);
    // Audio does not go into a video renderer.
    QCOMPARE(p.graph->connect(pins[0], onlyPin(p.renderer)), VFW_E_CANNOT_CONNECT);
    QCOMPARE(p.graph->connect(pins[0], onlyPin(audio)), S_OK);
    QCOMPARE(peerOf(pins[0]), onlyPin(audio));

    // Cued at the start before running, since this graph was connected by hand and not by
    // renderFile. The video renderer stays in it unconnected and must not keep it from running.
    p.graph->stop();
    p.graph->seek(0);
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QCOMPARE(p.graph->run(), S_OK);
    QTRY_VERIFY(mediatest::position(*p.graph) > 0.3);
    QVERIFY(qAbs(p.graph->duration() - 4.0) < 0.1);
}

void TestGraphBuild::asfReaderRefuses_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<HResult>("expected");
    QTest::newRow("not media") << "notmedia.mp4" << VFW_E_UNKNOWN_FILE_TYPE;
    QTest::newRow("no audio") << "long200.mp4" << VFW_E_UNSUPPORTED_STREAM;
    QTest::newRow("missing") << "no-such-file.mp4" << E_FILE_NOT_FOUND;
}

void TestGraphBuild::asfReaderRefuses()
{
    QFETCH(QString, fixture);
    QFETCH(HResult, expected);
    GraphFixture p;
    const auto reader = createAsfReader();
    // The same code is expected for every row, the missing file included, so the graph is checked
    // before the file. The refusal must not spoil the load that follows.
    QCOMPARE(reader->load(fixturePath(fixture)), VFW_E_WRONG_STATE); // not in a graph yet
    p.graph->addFilter(reader, QStringLiteral("WM ASF Reader"));
    QCOMPARE(reader->load(fixturePath(fixture)), expected);
    QVERIFY(reader->enumPins().empty());
    // A failed reader does not hold up the graph.
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QCOMPARE(p.graph->run(), S_OK);
}

void TestGraphBuild::deviceEnumerator()
{
    std::vector<DeviceMoniker> monikers;
    QCOMPARE(DeviceEnumerator::createClassEnumerator(CLSID_AudioRendererCategory, monikers), S_OK);
    QVERIFY(!monikers.empty());
    QCOMPARE(monikers.front().friendlyName(), DefaultAudioDeviceName);
    if (mediatest::pulseServerRuns()) {
        // The test server's null sink is listed under its description.
        QVERIFY2(monikers.size() >= 2, "the sound server's sinks follow the default output");
        // Starts at 1, as entry 0 is the default output checked above.
        for (size_t i = 1; i < monikers.size(); ++i) {
            std::shared_ptr<Filter> f;
            QCOMPARE(monikers[i].bindToObject(f), S_OK);
            QVERIFY(f);
        }
    }
    // Puts an entry in the list so that the check for emptiness below proves the call clears what
    // it was given. A random class id matches no category, which gives S_FALSE and not an error.
    monikers.emplace_back(QStringLiteral("stale"), QByteArray());
    QCOMPARE(DeviceEnumerator::createClassEnumerator(QUuid::createUuid(), monikers), S_FALSE);
    QVERIFY(monikers.empty());
}

void TestGraphBuild::repeatedOpensLeakNothing()
{
    // A QCOMPARE that fails in here returns from the lambda only: the test is marked as failed,
    // but the remaining cycles still run.
    const auto cycle = [] {
        GraphFixture p("clip_b.mp4");
        QCOMPARE(p.rendered, S_OK);
        p.graph->stop();
        p.graph->seek(0);
        p.graph->stopWhenReady();
        p.graph->run();
        p.graph->stop();
        for (const auto& filter : p.graph->enumFilters()) {
            for (const auto& pin : filter->enumPins())
                if (const auto peer = peerOf(pin)) {
                    peer->disconnect();
                    pin->disconnect();
                }
        }
        while (!p.graph->enumFilters().empty())
            p.graph->removeFilter(p.graph->enumFilters()[0]);
    };
    // Warm-up: what the process sets up once, on first use, is then part of the baseline and does
    // not look like a leak.
    for (int i = 0; i < 3; ++i)
        cycle();
    const int fds = entriesIn("/proc/self/fd");
    const int threads = entriesIn("/proc/self/task");
    // Forty cycles make a small leak stand out: one descriptor lost per graph would add 40, far
    // more than the two or so by which the baseline may be too high.
    for (int i = 0; i < 40; ++i)
        cycle();
    // A leak shows as more threads or descriptors; the first samples may still have caught those
    // of the last warm-up graph on their way out (seen in the sanitizer build: 11 threads, then 4;
    // on a busy machine: 16 descriptors, then 14).
    QTRY_VERIFY2(
        entriesIn("/proc/self/task") <= threads,
        qPrintable(QStringLiteral("%1 threads, %2 before").arg(entriesIn("/proc/self/task")).arg(threads)));
    QTRY_VERIFY2(
        entriesIn("/proc/self/fd") <= fds,
        qPrintable(QStringLiteral("%1 descriptors, %2 before").arg(entriesIn("/proc/self/fd")).arg(fds)));
}
