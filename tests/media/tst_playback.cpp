#include "tst_playback.h"

#include "barcode.h"
#include "mediatest.h"
#include "platform/media/mediamath.h"
#include "platform/media/videorenderer_p.h"
#include "platform/media/videowindow.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <set>
#include <thread>

using namespace media;
using mediatest::frameShown;
using mediatest::GraphFixture;

namespace {

// Counts the graph-notify events a target receives.
class NotifyTarget : public QObject
{
public:
    // Above QEvent::User, clear of Qt's own event types; the tests hand the same value to
    // setNotifyWindow.
    static constexpr int Type = QEvent::User + 77;
    int received = 0;

protected:
    bool event(QEvent* e) override
    {
        // Events of other types keep their normal handling and are not counted.
        if (e->type() != Type)
            return QObject::event(e);
        ++received;
        return true;
    }
};

} // namespace

void TestPlayback::seekShowsTheFrameContainingTheTime_data()
{
    QTest::addColumn<bool>("paused"); // otherwise stopped
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("frame");
    // 30 fps, a keyframe every 30 frames: most of these lie between keyframes.
    for (const bool paused : {false, true}) {
        const char* state = paused ? "paused" : "stopped";
        QTest::addRow("%s 0", state) << paused << 0.0 << 0;
        // The frame is the time multiplied by 30 and rounded down: 0.51 * 30 = 15.3 gives 15, and
        // 3.98 * 30 = 119.4 gives 119, the last frame of this four-second clip.
        QTest::addRow("%s 0.51", state) << paused << 0.51 << 15;
        QTest::addRow("%s 1.05", state) << paused << 1.05 << 31;
        QTest::addRow("%s 1.99", state) << paused << 1.99 << 59;
        QTest::addRow("%s 2.5", state) << paused << 2.5 << 75;
        QTest::addRow("%s 3.98", state) << paused << 3.98 << 119;
        // Exact frame starts (as frame steps ask for) belong to the frame they start, though
        // the file's timestamps are whole nanoseconds.
        QTest::addRow("%s 1/30", state) << paused << 1 / 30.0 << 1;
        // 2/30 s is 66666666.67 ns. Cut to 66666666, it would fall just before a frame stamped
        // 66666667, and frame 1 would show.
        QTest::addRow("%s 2/30", state) << paused << 2 / 30.0 << 2;
        QTest::addRow("%s 1", state) << paused << 1.0 << 30;
        QTest::addRow("%s 89/30", state) << paused << 89 / 30.0 << 89;
    }
}

void TestPlayback::seekShowsTheFrameContainingTheTime()
{
    QFETCH(bool, paused);
    QFETCH(double, seconds);
    QFETCH(int, frame);
    GraphFixture p("clip720.mp4");
    QCOMPARE(p.rendered, S_OK);
    if (paused) {
        QCOMPARE(p.graph->pause(), S_OK);
    } else {
        // Away first, so that the seek has to move.
        p.graph->seek(2.2);
        p.graph->stop();
    }
    QCOMPARE(p.graph->seek(seconds), S_OK);
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QCOMPARE(frameShown(*p.graph), frame);
    QVERIFY(qAbs(mediatest::position(*p.graph) - seconds) < 0.001);
    QCOMPARE(p.graph->state(), FilterState::Stopped);
}

void TestPlayback::seekWhileRunning_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("frame");
    QTest::newRow("mid first second") << 0.5 << 15;
    QTest::newRow("mid second second") << 1.5 << 45;
    QTest::newRow("late third second") << 2.8 << 84;
}

void TestPlayback::seekWhileRunning()
{
    QFETCH(double, seconds);
    QFETCH(int, frame);
    GraphFixture p("clip720.mp4");
    p.graph->run();
    QTRY_VERIFY(mediatest::position(*p.graph) > 0.1);
    QCOMPARE(p.graph->seek(seconds), S_OK);
    QCOMPARE(p.graph->state(), FilterState::Running);
    // Playback goes on from the frame at the time, not from the keyframe before it.
    int shown = -1;
    QTRY_VERIFY((shown = frameShown(*p.graph)) >= frame);
    QVERIFY2(shown < frame + 15, qPrintable(QString::number(shown)));
}

void TestPlayback::frameStepsFromThePosition()
{
    // As the player steps: read the position, ask for one frame later (or earlier).
    GraphFixture p("clip720.mp4");
    p.graph->stop();
    p.graph->seek(0);
    p.graph->stopWhenReady();
    for (const int step : {1, 1, 1, 1, -1, -1, 1}) {
        const int before = frameShown(*p.graph);
        p.graph->seek(mediatest::position(*p.graph) + step / 30.0);
        QVERIFY(succeeded(p.graph->stopWhenReady()));
        QCOMPARE(frameShown(*p.graph), before + step);
    }
}

void TestPlayback::stopAndRewindShowsFrameZero()
{
    GraphFixture p("clip720.mp4");
    p.graph->stop();
    p.graph->seek(0);
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QCOMPARE(frameShown(*p.graph), 0);
    p.graph->run();
    QTRY_VERIFY(frameShown(*p.graph) > 10);
    p.graph->stop();
    QCOMPARE(p.graph->state(), FilterState::Stopped);
    p.graph->seek(0);
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QCOMPARE(frameShown(*p.graph), 0);
    QCOMPARE(mediatest::position(*p.graph), 0.0);
}

void TestPlayback::clockStartsWithTheFirstPaint_data()
{
    QTest::addColumn<bool>("shownLate");
    QTest::newRow("window on screen") << false;
    QTest::newRow("window appears after the start") << true;
}

// A start as the player makes it (stop, then run right after the file opened): the first frame
// painted is frame 0, and the clock has not run past it by then, so it stays on screen for its
// whole frame time and the sound starts with it; then the file plays.
void TestPlayback::clockStartsWithTheFirstPaint()
{
    QFETCH(bool, shownLate);
    QWidget owner;
    owner.resize(480, 270);
    if (!shownLate) {
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
    }
    GraphFixture p;
    VideoWindow* window = p.graph->videoWindow();
    window->putOwner(&owner);
    window->setWindowPosition(0, 0, owner.width(), owner.height());
    int firstPainted = -1;
    double positionAtPaint = -1;
    QObject::connect(window, &VideoWindow::framePainted, &owner, [&] {
        if (positionAtPaint < 0) {
            positionAtPaint = mediatest::position(*p.graph);
            firstPainted = frameShown(*p.graph);
        }
    });
    QCOMPARE(p.graph->renderFile(fixturePath("clip720.mp4")), S_OK);
    p.graph->stop();
    QVERIFY(succeeded(p.graph->run()));
    if (shownLate) {
        // Shown once the first frame is there, as a main window appears after its first file.
        QTRY_VERIFY(!mediatest::currentImage(*p.graph).isNull());
        owner.show();
    }
    QTRY_VERIFY(positionAtPaint >= 0);
    QCOMPARE(firstPainted, 0);
    QVERIFY2(positionAtPaint < 1 / 30.0, qPrintable(QString::number(positionAtPaint)));
    QTRY_VERIFY(mediatest::position(*p.graph) > 0.3);
    QVERIFY(frameShown(*p.graph) > 0);
}

void TestPlayback::currentImageIsNativeSize()
{
    GraphFixture p("clip720.mp4");
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    p.graph->videoWindow()->putOwner(&owner);
    p.graph->videoWindow()->setWindowPosition(0, 0, 400, 300);
    p.graph->seek(1.5);
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    // The window gets small frames; the image is still the file's own size.
    const QImage image = mediatest::currentImage(*p.graph);
    QCOMPARE(image.size(), QSize(1280, 720));
    QCOMPARE(readBarcode(image), 45);
}

void TestPlayback::positionAndDuration()
{
    GraphFixture p("long200.mp4");
    QCOMPARE(p.rendered, S_OK);
    const double duration = p.graph->duration();
    QVERIFY2(qAbs(duration - 200.0) < 0.5, qPrintable(QString::number(duration)));
    QCOMPARE(mediatest::position(*p.graph), 0.0);
    QCOMPARE(p.graph->seek(123.4), S_OK);
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QVERIFY(qAbs(mediatest::position(*p.graph) - 123.4) < 0.001);
    p.graph->run();
    QTRY_VERIFY(mediatest::position(*p.graph) > 123.6);
    QVERIFY(mediatest::position(*p.graph) < 130);
    // Past the end is the end.
    p.graph->seek(500);
    QVERIFY(mediatest::position(*p.graph) <= duration);
}

void TestPlayback::rateKeepsPosition()
{
    GraphFixture p("clip720.mp4");
    p.graph->seek(1.0);
    p.graph->stopWhenReady();
    QCOMPARE(p.graph->setRate(2.0), S_OK);
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QCOMPARE(p.graph->rate(), 2.0);
    QVERIFY(qAbs(mediatest::position(*p.graph) - 1.0) < 0.04);
    QCOMPARE(frameShown(*p.graph), 30);
    QCOMPARE(p.graph->setRate(0), E_INVALIDARG);
    QCOMPARE(p.graph->setRate(-1), E_INVALIDARG);
    // Later seeks keep the rate, and both streams play on to the end together.
    NotifyTarget target;
    p.graph->setNotifyWindow(&target, NotifyTarget::Type);
    p.graph->seek(3.0);
    p.graph->run();
    QTRY_COMPARE(target.received, 1);
    const std::optional<GraphEvent> event = p.graph->getEvent(0);
    QVERIFY(event);
    QCOMPARE(event->code, EC_COMPLETE);
}

namespace {

// The video decoder inside the graph's pipeline, found from the renderer it feeds.
gst::ElementPtr videoDecoderOf(VideoRendererImpl& renderer)
{
    const gst::ElementPtr pipeline(GST_ELEMENT(gst_element_get_parent(renderer.element())), gst::Ref::Adopt);
    gst::ElementPtr found;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline.get()));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        const gchar* klass =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
        if (klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Video"))
            found = gst::ElementPtr(element, gst::Ref::Add);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

} // namespace

void TestPlayback::lateFramesKeepThePictureMoving()
{
    // A machine that cannot decode in time: every compressed frame takes 60 ms to enter the
    // decoder, for 30 frames a second. The picture must keep moving (the decoder once threw
    // away every late frame it had decoded: it stood still for seconds) and must not fall
    // ever further behind the clock (keyframes come every second).
    GraphFixture p("clip60.mp4");
    QVERIFY(succeeded(p.rendered));
    auto* renderer = dynamic_cast<VideoRendererImpl*>(p.renderer.get());
    QVERIFY(renderer);
    const gst::ElementPtr decoder = videoDecoderOf(*renderer);
    QVERIFY(decoder);
    const gst::PadPtr input(gst_element_get_static_pad(decoder.get(), "sink"), gst::Ref::Adopt);
    gst_pad_add_probe(
        input.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    p.graph->run();
    std::set<int> shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown.insert(frameShown(*p.graph)), shown.size() >= 40), 20000);
    // Far enough in for a decoder that never skips to be more than 3 s behind.
    QTRY_VERIFY_WITH_TIMEOUT(mediatest::position(*p.graph) > 8.0, 20000);
    const double behind = mediatest::position(*p.graph) - frameShown(*p.graph) / 30.0;
    QVERIFY2(behind < 2.0, qPrintable(QString::number(behind)));
    // Frames were skipped to get there, and the graph counts them.
    QVERIFY(p.graph->framesDroppedLate() > 0);
}

void TestPlayback::volumeToGain_data()
{
    QTest::addColumn<long>("volume");
    QTest::addColumn<double>("gain");
    QTest::newRow("full") << 0L << 1.0;
    // The volume is in hundredths of a decibel, so the gain is 10 to the power of volume / 2000:
    // -600 gives 10^-0.3 = 0.501187.
    QTest::newRow("-6 dB") << -600L << 0.501187;
    QTest::newRow("-10 dB") << -1000L << 0.316228;
    QTest::newRow("-20 dB") << -2000L << 0.1;
    QTest::newRow("-60 dB") << -6000L << 0.001;
    QTest::newRow("-99.99 dB") << -9999L << 1.00115e-5;
    // The bottom of the range is true silence; the formula alone would leave 0.00001.
    QTest::newRow("silence") << -10000L << 0.0;
}

void TestPlayback::volumeToGain()
{
    QFETCH(long, volume);
    QFETCH(double, gain);
    // The tolerance is relative to the gain, so quiet levels are held as tightly as loud ones, and
    // a gain of 0 has to be exactly 0.
    QVERIFY2(qAbs(linearGain(volume) - gain) <= gain * 1e-4,
             qPrintable(QStringLiteral("%1 -> %2").arg(volume).arg(linearGain(volume))));
}

void TestPlayback::volumeRange()
{
    GraphFixture p("clip_b.mp4");
    QCOMPARE(p.graph->volume(), 0L);
    QCOMPARE(p.graph->setVolume(-2000), S_OK);
    QCOMPARE(p.graph->setVolume(1), E_INVALIDARG);
    QCOMPARE(p.graph->setVolume(-10001), E_INVALIDARG);
    QCOMPARE(p.graph->volume(), -2000L);
}

void TestPlayback::completeIsPostedOnceAndDrained()
{
    GraphFixture p("clip_b.mp4");
    NotifyTarget target;
    p.graph->setNotifyWindow(&target, NotifyTarget::Type);
    QVERIFY(!p.graph->getEvent(0));
    p.graph->seek(1.5);
    p.graph->run();
    QTRY_COMPARE(target.received, 1);
    const std::optional<GraphEvent> event = p.graph->getEvent(0);
    QVERIFY(event);
    QCOMPARE(event->code, EC_COMPLETE);
    QVERIFY(!p.graph->getEvent(0));
    QCoreApplication::processEvents(); // a second notification would be delivered now
    QCOMPARE(target.received, 1);
    const double position = p.graph->currentPosition();
    QVERIFY2(position > 1.9, qPrintable(QString::number(position)));
}

void TestPlayback::deletedTargetIsNeverNotified()
{
    GraphFixture p("clip_b.mp4");
    auto* target = new NotifyTarget;
    p.graph->setNotifyWindow(target, NotifyTarget::Type);
    p.graph->seek(1.8);
    p.graph->run();
    delete target;
    const std::optional<GraphEvent> event = p.graph->getEvent(5000);
    QVERIFY(event);
    QCOMPARE(event->code, EC_COMPLETE);
    QCoreApplication::processEvents(); // the relayed notification finds no target
}

void TestPlayback::errorIsReportedOnce()
{
    // A sound server of our own, to pull away while it plays.
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty())
        QSKIP("no pulseaudio");
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("native"));
    QProcess server;
    // Off the session bus, where another test's server may hold the name a PulseAudio claims.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    server.setProcessEnvironment(environment);
    server.start(pulseaudio, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                              QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                              QStringLiteral("--load=module-null-sink"),
                              QStringLiteral("--load=module-native-protocol-unix socket=") + socket});
    QTRY_VERIFY(QFile::exists(socket));
    NotifyTarget target;
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
    GraphFixture p("clip720.mp4");
    p.graph->setNotifyWindow(&target, NotifyTarget::Type);
    p.graph->stopWhenReady();
    previous.isNull() ? qunsetenv("PULSE_SERVER") : qputenv("PULSE_SERVER", previous);
    QCOMPARE(p.rendered, S_OK);
    p.graph->run();
    QTRY_VERIFY_WITH_TIMEOUT(mediatest::position(*p.graph) > 0.2, 10000);

    server.kill();
    server.waitForFinished();
    QTRY_COMPARE(target.received, 1);
    const std::optional<GraphEvent> event = p.graph->getEvent(0);
    QVERIFY(event);
    QCOMPARE(event->code, EC_ERRORABORT);
    QCOMPARE(HResult(event->param), VFW_E_NO_AUDIO_HARDWARE);
    // Stopping the failed graph makes the dead sink fail again: not another report.
    p.graph->stop();
    p.graph->stopWhenReady();
    QCoreApplication::processEvents();
    QVERIFY(!p.graph->getEvent(0));
    QCOMPARE(target.received, 1);
}
