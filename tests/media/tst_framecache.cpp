#include "tst_framecache.h"

#include "barcode.h"
#include "mediatest.h"
#include "platform/media/videowindow.h"

using namespace media;
using mediatest::GraphFixture;

namespace {

// A rendered clip720.mp4 (30 fps, a keyframe every 30 frames) whose window is shown at
// `size`, as the player shows it; an empty size leaves the window hidden (native frames).
struct ShownPlayer : GraphFixture
{
    QWidget owner;

    explicit ShownPlayer(QSize size = {320, 180}) : GraphFixture("clip720.mp4")
    {
        if (size.isEmpty())
            return;
        owner.resize(size);
        owner.show();
        graph->videoWindow()->putOwner(&owner);
        graph->videoWindow()->setWindowPosition(0, 0, size.width(), size.height());
    }

    // The frame the window paints now: grab() paints synchronously from what the renderer
    // holds, so this is what the user sees without any event being processed first.
    int painted() const
    {
        VideoWindow* window = renderer->window();
        return readBarcode(window->grab().toImage(), window->pictureRect());
    }
    // The frame the pipeline has cued (waits for it, bounded).
    int cued() const { return readBarcode(mediatest::currentImage(*graph)); }
    // Seeks to frame `n` and waits until it is cued (it then is in the cache too).
    void cue(int n) const
    {
        graph->seek(n / 30.0);
        graph->stopWhenReady();
        QCOMPARE(cued(), n);
    }
    // A step as the player makes one: from the current position, `frames` frames on or back.
    void step(int frames) const { graph->seek(mediatest::position(*graph) + frames / 30.0); }
};

} // namespace

void TestFrameCache::stepsBackShowTheExactFrameAtOnce_data()
{
    QTest::addColumn<int>("frames"); // per step, as the player's four step sizes
    QTest::newRow("1 frame") << 1;
    QTest::newRow("2 frames") << 2;
    QTest::newRow("5 frames") << 5;
    QTest::newRow("10 frames") << 10;
}

void TestFrameCache::stepsBackShowTheExactFrameAtOnce()
{
    QFETCH(int, frames);
    ShownPlayer p;
    p.graph->stop();
    p.cue(40);
    // Forward steps decode; every frame they cue stays in the renderer's cache.
    for (int i = 1; i <= 3; ++i) {
        p.step(frames);
        p.graph->stopWhenReady();
        QCOMPARE(p.cued(), 40 + i * frames);
    }
    // Back over them: each frame is painted as soon as the step returns, at its exact time.
    for (int i = 2; i >= 0; --i) {
        const double before = mediatest::position(*p.graph);
        p.step(-frames);
        QCOMPARE(p.painted(), 40 + i * frames);
        QVERIFY(qAbs(mediatest::position(*p.graph) - (before - frames / 30.0)) < 1e-9);
    }
    // And forward again over cached frames, then past them (decoded again).
    for (int i = 1; i <= 3; ++i) {
        p.step(frames);
        QCOMPARE(p.painted(), 40 + i * frames);
    }
    p.step(frames);
    p.graph->stopWhenReady();
    QCOMPARE(p.cued(), 40 + 4 * frames);
    QTRY_COMPARE(p.painted(), 40 + 4 * frames);
    // The image read after cached steps is the native frame of the same time.
    p.step(-2 * frames);
    QCOMPARE(p.painted(), 40 + 2 * frames);
    const QImage native = mediatest::currentImage(*p.graph);
    QCOMPARE(native.size(), QSize(1280, 720));
    QCOMPARE(readBarcode(native), 40 + 2 * frames);
    QTRY_COMPARE(p.painted(), 40 + 2 * frames);
}

void TestFrameCache::stepsBeyondTheCacheAreExact()
{
    ShownPlayer p;
    p.graph->pause();
    p.cue(100);
    // Frames never decoded before: a keyframe is 10 frames back, and the next one further.
    for (const int expected : {99, 98, 85, 35, 36, 35, 119, 118}) {
        p.graph->seek(expected / 30.0);
        p.graph->stopWhenReady();
        QCOMPARE(p.cued(), expected);
        QTRY_COMPARE(p.painted(), expected);
        QCOMPARE(mediatest::position(*p.graph), expected / 30.0);
    }
}

void TestFrameCache::playbackGoesOnFromTheSteppedFrame_data()
{
    QTest::addColumn<bool>("paused"); // otherwise stopped
    QTest::newRow("stopped") << false;
    QTest::newRow("paused") << true;
}

void TestFrameCache::playbackGoesOnFromTheSteppedFrame()
{
    QFETCH(bool, paused);
    ShownPlayer p;
    paused ? p.graph->pause() : p.graph->stop();
    p.cue(50);
    for (int i = 1; i <= 4; ++i) {
        p.step(5);
        QCOMPARE(p.cued(), 50 + 5 * i);
    }
    // Back to a cached frame: the pipeline itself is still at frame 70.
    p.step(-15);
    QCOMPARE(p.painted(), 55);
    // Running starts from the frame on show, not from where the pipeline was.
    p.graph->run();
    p.graph->pause();
    const int resumed = p.cued();
    QVERIFY2(resumed >= 55 && resumed < 70, qPrintable(QString::number(resumed)));
    QTRY_COMPARE(p.painted(), resumed);
    // Played on to the end, from there.
    p.graph->run();
    QTRY_VERIFY(mediatest::position(*p.graph) > 2.5);
    const int later = p.cued();
    QVERIFY2(later >= 70,
             qPrintable(QStringLiteral("frame %1 at %2 s").arg(later).arg(mediatest::position(*p.graph))));
}

void TestFrameCache::lateFrameOfAnEarlierSeekIsNotShown()
{
    ShownPlayer p;
    p.graph->stop();
    p.cue(40);
    const int cued = p.renderer->frameCacheStats().cued;
    // A seek whose frame is still being decoded, then a step back onto a cached frame.
    p.graph->seek(100 / 30.0);
    p.graph->seek(40 / 30.0);
    QCOMPARE(p.painted(), 40);
    // The earlier seek's frame arrives (the cache takes it) but is not shown.
    QTRY_COMPARE(p.renderer->frameCacheStats().cued, cued + 1);
    QCoreApplication::processEvents();
    QCOMPARE(p.painted(), 40);
    QCOMPARE(mediatest::position(*p.graph), 40 / 30.0);
    // The native image (which needs the pipeline there) agrees.
    QCOMPARE(p.cued(), 40);
    QCOMPARE(p.painted(), 40);
}

void TestFrameCache::settledPauseFillsTheFramesBefore_data()
{
    QTest::addColumn<bool>("stepped"); // reached by forward steps, else by a seek
    QTest::addColumn<int>("frame");
    // 75 is 15 frames after a keyframe: the frames before it come from two groups of pictures.
    QTest::newRow("after a seek") << false << 75;
    QTest::newRow("after forward steps") << true << 75;
    QTest::newRow("on a keyframe") << false << 60;
}

void TestFrameCache::settledPauseFillsTheFramesBefore()
{
    QFETCH(bool, stepped);
    QFETCH(int, frame);
    ShownPlayer p;
    p.graph->pause();
    if (stepped) {
        p.cue(frame - 5);
        for (int i = 0; i < 5; ++i)
            p.step(1);
    } else {
        p.cue(frame);
    }
    QTRY_COMPARE(p.cued(), frame);
    // A second's worth of frames before it, decoded in the background; none of them shown. The
    // background decoder runs at idle priority: on a busy machine it gets the processor only
    // now and then (over 10 s seen beside a sanitizer build, about a minute with both cores
    // kept busy by stress-ng).
    QTRY_VERIFY_WITH_TIMEOUT(!p.renderer->frameCacheStats().prefetching, 180000);
    QVERIFY(p.renderer->frameCacheStats().prefetched >= 30);
    QCOMPARE(p.painted(), frame);
    // Thirty steps back: each frame painted as soon as the step returns, across the keyframe.
    for (int i = 1; i <= 30; ++i) {
        p.step(-1);
        QCOMPARE(p.painted(), frame - i);
    }
    QCOMPARE(mediatest::position(*p.graph), (frame - 30) / 30.0);
    // The pipeline agrees, for the native image and for running on from there.
    QCOMPARE(p.cued(), frame - 30);
}

void TestFrameCache::memoryIsBounded_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<double>("frameSeconds");
    QTest::addColumn<qint64>("frameBytes");
    // Native frames, the window hidden: small ones fill the frame count, 1280x720 ones the
    // byte budget.
    QTest::newRow("160x90 frames") << QStringLiteral("long200.mp4") << 0.2 << qint64(160 * 90 * 4);
    QTest::newRow("1280x720 frames") << QStringLiteral("clip720.mp4") << 1 / 30.0 << qint64(1280 * 720 * 4);
}

void TestFrameCache::memoryIsBounded()
{
    QFETCH(QString, clip);
    QFETCH(double, frameSeconds);
    QFETCH(qint64, frameBytes);
    GraphFixture p(clip);
    const FrameCacheStats limits = p.renderer->frameCacheStats();
    QVERIFY(limits.maxFrames > 0 && limits.maxBytes > 0);
    const int full = int(std::min<qint64>(limits.maxFrames, limits.maxBytes / frameBytes));
    QVERIFY(full > 1);
    p.graph->pause();
    QVERIFY(!mediatest::currentImage(*p.graph).isNull()); // the first frame, cued by renderFile
    // Every frame cued is kept, until the bound: then the one farthest from the frame on
    // screen (here the oldest) goes.
    for (int i = 1; i <= full + 3; ++i) {
        p.graph->seek(i * frameSeconds);
        QVERIFY(!mediatest::currentImage(*p.graph).isNull()); // waits for the frame
        const FrameCacheStats s = p.renderer->frameCacheStats();
        QVERIFY2(s.frames <= limits.maxFrames && s.bytes <= limits.maxBytes &&
                     s.bytes == s.frames * frameBytes,
                 qPrintable(QStringLiteral("%1 frames, %2 bytes").arg(s.frames).arg(s.bytes)));
        QCOMPARE(s.frames, std::min(i + 1, full));
    }
}

// Running right after the file opened, as the player starts it: neither the first frame nor a
// seek's frame while running stays in the cache; the frame a pause cues does.
void TestFrameCache::playingKeepsNoFrames()
{
    GraphFixture p("clip720.mp4");
    QVERIFY(succeeded(p.graph->run()));
    QTRY_VERIFY(mediatest::position(*p.graph) > 0.3);
    QCOMPARE(p.renderer->frameCacheStats().frames, 0);
    const int cued = p.renderer->frameCacheStats().cued;
    QCOMPARE(p.graph->seek(2.0), S_OK);
    QTRY_VERIFY(p.renderer->frameCacheStats().cued > cued);
    QTRY_VERIFY(mediatest::position(*p.graph) > 2.1);
    QCOMPARE(p.renderer->frameCacheStats().frames, 0);
    p.graph->pause();
    QVERIFY(!mediatest::currentImage(*p.graph).isNull());
    QTRY_COMPARE(p.renderer->frameCacheStats().frames, 1);
}
