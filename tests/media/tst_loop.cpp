// The frame on screen, the picture's frame rate and the A–B repeat: the player's face, and the
// frames the video sink gets around each jump back (read from their barcodes as they reach it).
#include "barcode.h"
#include "mediatest.h"
#include "platform/media/player.h"
#include "platform/media/videorenderer_p.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gst/video/video.h>

#include <cmath>
#include <mutex>
#include <vector>

using namespace media;
using mediatest::GraphFixture;

namespace {

constexpr double Fps = 30.0; // the barcoded fixtures'

int frameShown(const Player& player)
{
    return readBarcode(player.currentImage());
}

// The frame numbers of the pictures that reach the graph's video sink, in their order: what the
// window is given to show.
class SinkFrames
{
public:
    explicit SinkFrames(GraphFixture& fixture)
    {
        auto* renderer = dynamic_cast<VideoRendererImpl*>(fixture.renderer.get());
        m_sink = gst::ElementPtr(gst_bin_get_by_name(GST_BIN(renderer->element()), "sink"), gst::Ref::Adopt);
        const gst::PadPtr input(gst_element_get_static_pad(m_sink.get(), "sink"), gst::Ref::Adopt);
        m_probe = gst_pad_add_probe(input.get(), GST_PAD_PROBE_TYPE_BUFFER, onBuffer, this, nullptr);
    }
    ~SinkFrames()
    {
        const gst::PadPtr input(gst_element_get_static_pad(m_sink.get(), "sink"), gst::Ref::Adopt);
        gst_pad_remove_probe(input.get(), m_probe);
    }
    SinkFrames(const SinkFrames&) = delete;
    SinkFrames& operator=(const SinkFrames&) = delete;

    std::vector<int> frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_frames.clear();
    }
    // How many times the frames went back, and the frames before and after each time.
    struct Jump
    {
        int before;
        int after;
    };
    std::vector<Jump> jumps() const
    {
        const std::vector<int> list = frames();
        std::vector<Jump> found;
        for (size_t i = 1; i < list.size(); ++i)
            if (list[i] < list[i - 1])
                found.push_back({list[i - 1], list[i]});
        return found;
    }
    bool contains(int frame) const
    {
        const std::vector<int> list = frames();
        return std::find(list.begin(), list.end(), frame) != list.end();
    }

private:
    // Streaming thread.
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<SinkFrames*>(data);
        const gst::CapsPtr caps(gst_pad_get_current_caps(pad), gst::Ref::Adopt);
        GstVideoInfo video;
        GstVideoFrame frame;
        if (!caps || !gst_video_info_from_caps(&video, caps.get()) ||
            !gst_video_frame_map(&frame, &video, GST_PAD_PROBE_INFO_BUFFER(info), GST_MAP_READ))
            return GST_PAD_PROBE_OK;
        const QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                           GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
        const int number = readBarcode(image);
        gst_video_frame_unmap(&frame);
        std::lock_guard lock(self->m_mutex);
        self->m_frames.push_back(number);
        return GST_PAD_PROBE_OK;
    }

    gst::ElementPtr m_sink;
    gulong m_probe = 0;
    mutable std::mutex m_mutex;
    std::vector<int> m_frames;
};

// Every jump back went from the frame before end's to start's.
void verifyJumps(const SinkFrames& sink, int startFrame, int endFrame, int atLeast)
{
    const std::vector<SinkFrames::Jump> jumps = sink.jumps();
    QVERIFY2(int(jumps.size()) >= atLeast, qPrintable(QString::number(jumps.size())));
    for (const SinkFrames::Jump& jump : jumps) {
        QCOMPARE(jump.before, endFrame - 1);
        QCOMPARE(jump.after, startFrame);
    }
    QVERIFY(!sink.contains(endFrame));
}

} // namespace

class TestLoop : public QObject
{
    Q_OBJECT
private:
    // The panel the player's picture goes in; never shown.
    QWidget m_panel;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<media::PlayerState>();
        m_panel.resize(640, 360);
    }

    void frameRate_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<double>("rate");
        QTest::newRow("30 fps with sound") << "clip60.mp4" << 30.0;
        QTest::newRow("5 fps") << "long200.mp4" << 5.0;
        QTest::newRow("pixels 4:3 wide") << "sar43.mp4" << 30.0;
        QTest::newRow("Matroska") << "loop.mkv" << 30.0;
        QTest::newRow("sound alone") << "audio.m4a" << 0.0;
    }

    void frameRate()
    {
        QFETCH(QString, fixture);
        QFETCH(double, rate);
        Player player;
        QCOMPARE(player.frameRate(), 0.0);
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        // Known with the decoded stream's caps, which may come a little after open.
        QTRY_COMPARE(player.frameRate(), rate);
        player.clear();
        QCOMPARE(player.frameRate(), 0.0);
    }

    void shownFrameTime_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("paused"); // otherwise stopped
        QTest::addColumn<double>("seconds");
        for (const char* fixture : {"clip60.mp4", "loop.mkv"})
            for (const bool paused : {false, true}) {
                const char* state = paused ? "paused" : "stopped";
                QTest::addRow("%s %s 0", fixture, state) << fixture << paused << 0.0;
                QTest::addRow("%s %s inside a frame", fixture, state) << fixture << paused << 2.51;
                QTest::addRow("%s %s a frame's start", fixture, state) << fixture << paused << 61 / Fps;
                QTest::addRow("%s %s 7.99", fixture, state) << fixture << paused << 7.99;
            }
    }

    // The start of the frame on show, whatever time inside it was asked for; the window's frame
    // number is round(time x rate).
    void shownFrameTime()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, paused);
        QFETCH(double, seconds);
        Player player;
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        QTRY_COMPARE(frameShown(player), 0);
        QCOMPARE(player.shownFrameTime(), 0.0);
        if (paused)
            player.pause();
        player.seek(seconds);
        const int frame = frameAt(seconds);
        QTRY_COMPARE(frameShown(player), frame);
        // Matroska's timestamps are whole milliseconds.
        QVERIFY2(qAbs(player.shownFrameTime() - frame / Fps) < 0.001,
                 qPrintable(QString::number(player.shownFrameTime())));
        QCOMPARE(int(std::lround(player.shownFrameTime() * player.frameRate())), frame);
        // A step from there shows the next frame, and the time follows it.
        player.step(1 / Fps);
        QTRY_COMPARE(frameShown(player), frame + 1);
        QCOMPARE(int(std::lround(player.shownFrameTime() * player.frameRate())), frame + 1);
    }

    // While playing: the frame on show starts at or before the position, less than a few frames
    // before it, and pausing keeps the frame and its time.
    void shownFrameTimeWhilePlaying()
    {
        Player player;
        QVERIFY(player.open(fixturePath("clip60.mp4"), &m_panel, true));
        QVERIFY(player.play());
        // The panel is never shown: the first frame is held for a second, as for a window on
        // its way to the screen.
        QTRY_VERIFY(player.position() > 1.5);
        for (int i = 0; i < 5; ++i) {
            const double shown = player.shownFrameTime();
            const double position = player.position();
            QVERIFY2(shown <= position + 0.001 && position - shown < 0.2,
                     qPrintable(QStringLiteral("%1 at %2").arg(shown).arg(position)));
            QVERIFY(qAbs(shown * Fps - std::round(shown * Fps)) < 0.001);
            QTest::qWait(50);
        }
        player.pause();
        const int frame = frameShown(player);
        QCOMPARE(int(std::lround(player.shownFrameTime() * Fps)), frame);
        QCOMPARE(frameAt(player.position()), frame);
    }

    // Points set, cleared, told of; another file, clearing and closing take them.
    void points()
    {
        Player player;
        QSignalSpy changes(&player, &Player::loopRangeChanged);
        QVERIFY(player.open(fixturePath("clip60.mp4"), &m_panel, true));
        QVERIFY(!player.loopRange().hasStart() && !player.loopRange().hasEnd());
        player.setLoopStart(1.0);
        QCOMPARE(changes.count(), 1);
        QVERIFY(player.loopRange().hasStart() && !player.loopRange().isActive());
        player.setLoopEnd(2.0);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(player.loopRange().start, 1.0);
        QCOMPARE(player.loopRange().end, 2.0);
        QVERIFY(player.loopRange().isActive());
        // End before start: set, not looping.
        player.setLoopStart(3.0);
        QVERIFY(!player.loopRange().isActive());
        player.clearLoop();
        QCOMPARE(changes.count(), 4);
        QVERIFY(!player.loopRange().hasStart() && !player.loopRange().hasEnd());
        player.clearLoop();
        QCOMPARE(changes.count(), 4);

        // Another file: gone, and it plays through where the range was.
        player.setLoopStart(0.2);
        player.setLoopEnd(0.6);
        QCOMPARE(changes.count(), 6);
        QVERIFY(player.open(fixturePath("clip60.mp4"), &m_panel, true));
        QCOMPARE(changes.count(), 7);
        QVERIFY(!player.loopRange().hasStart() && !player.loopRange().hasEnd());
        QVERIFY(player.play());
        QTRY_VERIFY(player.position() > 1.0);

        player.setLoopStart(0.2);
        player.clear();
        QCOMPARE(changes.count(), 9);
        QVERIFY(!player.loopRange().hasStart());
    }

    // Through the face: playing loops; a seek past the end plays on; a seek back inside loops
    // again; steps past the end while paused show the frames there; setting the end at the
    // frame playing jumps back at once; clearing plays on.
    void playerLoops()
    {
        Player player;
        QVERIFY(player.open(fixturePath("clip60.mp4"), &m_panel, true));
        player.setLoopStart(1.0);
        player.setLoopEnd(1.8);
        player.seek(0.5);
        QVERIFY(player.play());
        QTRY_VERIFY(player.position() > 1.6);
        QTRY_VERIFY(player.position() < 1.4);
        QTRY_VERIFY(player.position() > 1.6);
        QTRY_VERIFY(player.position() < 1.4);

        player.seek(3.0);
        QTRY_VERIFY(player.position() > 3.5);
        player.seek(1.3);
        QTRY_VERIFY(player.position() > 1.6);
        QTRY_VERIFY(player.position() < 1.4);

        // Paused on the frame before end's, a step shows end's frame, and the next one.
        player.pause();
        player.seek(1.8 - 1 / Fps);
        QTRY_COMPARE(frameShown(player), 53);
        player.step(1 / Fps);
        QTRY_COMPARE(frameShown(player), 54);
        player.step(1 / Fps);
        QTRY_COMPARE(frameShown(player), 55);
        // Back inside by steps (from the frames kept), then running loops again.
        player.step(-3 / Fps);
        QTRY_COMPARE(frameShown(player), 52);
        QVERIFY(player.play());
        QTRY_VERIFY(player.position() < 1.4);
        QTRY_VERIFY(player.position() > 1.6);

        // The end put at the frame playing, past the old one: back to start at once.
        player.setLoopEnd(-1);
        QTRY_VERIFY(player.position() > 2.2);
        player.setLoopEnd(player.shownFrameTime());
        QTRY_VERIFY(player.position() < 1.5);
        const double end = player.loopRange().end;
        QTRY_VERIFY(player.position() > end - 0.3);
        QTRY_VERIFY(player.position() < 1.5);

        player.clearLoop();
        QTRY_VERIFY(player.position() > end + 0.5);
    }

    void framesAroundTheJump_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        const struct
        {
            const char* name;
            double start, end;
        } ranges[] = {
            {"inside frames", 1.51, 2.51},
            {"frame starts", 31 / Fps, 62 / Fps},
            {"from a keyframe", 2.0, 2.7},
        };
        for (const double rate : {1.0, 5.0})
            for (const auto& range : ranges)
                QTest::addRow("%s at %.0fx", range.name, rate)
                    << "clip60.mp4" << rate << range.start << range.end;
        QTest::newRow("Matroska at 1x") << "loop.mkv" << 1.0 << 1.51 << 2.51;
        QTest::newRow("Matroska at 5x") << "loop.mkv" << 5.0 << 31 / Fps << 62 / Fps;
    }

    // The last frame before each jump is the one before end's, the first after it start's; end's
    // own frame never comes. Played from before start.
    void framesAroundTheJump()
    {
        QFETCH(QString, fixture);
        QFETCH(double, rate);
        QFETCH(double, start);
        QFETCH(double, end);
        GraphFixture p(fixture);
        QCOMPARE(p.rendered, S_OK);
        SinkFrames sink(p);
        QCOMPARE(p.graph->setRate(rate), S_OK);
        LoopRange range;
        range.start = start;
        range.end = end;
        p.graph->setLoop(range);
        p.graph->seek(start - 0.4);
        QVERIFY(succeeded(p.graph->run()));
        QTRY_VERIFY_WITH_TIMEOUT(sink.jumps().size() >= 3, 20000);
        p.graph->stop();
        verifyJumps(sink, frameAt(start), frameAt(end), 3);
        QVERIFY(sink.contains(frameAt(start) - 1)); // it did start before start
    }

    // A seek past the end plays on there; a seek back inside loops again, as exactly.
    void seekOutsideAndBack()
    {
        GraphFixture p("clip60.mp4");
        QCOMPARE(p.rendered, S_OK);
        SinkFrames sink(p);
        LoopRange range;
        range.start = 1.0;
        range.end = 1.5;
        p.graph->setLoop(range);
        p.graph->seek(1.2);
        QVERIFY(succeeded(p.graph->run()));
        QTRY_VERIFY(sink.jumps().size() >= 1);
        p.graph->seek(2.0);
        QTRY_VERIFY(sink.contains(75));
        p.graph->stop();
        // The seek's own jump (from the loop to 2.0) goes forward: none back.
        QCOMPARE(sink.jumps().size(), size_t(1));
        verifyJumps(sink, 30, 45, 1);
        sink.clear();
        p.graph->seek(1.3);
        QVERIFY(succeeded(p.graph->run()));
        QTRY_VERIFY(sink.jumps().size() >= 2);
        p.graph->stop();
        verifyJumps(sink, 30, 45, 2);
    }

    // Paused inside the range, steps forward up to end's frame and past it show those frames;
    // running from inside loops again.
    void stepsPastTheEnd()
    {
        GraphFixture p("clip60.mp4");
        QCOMPARE(p.rendered, S_OK);
        LoopRange range;
        range.start = 1.0;
        range.end = 1.5;
        p.graph->setLoop(range);
        p.graph->seek(1.4);
        p.graph->pause();
        for (const int frame : {43, 44, 45, 46}) {
            p.graph->seek(frame / Fps);
            QVERIFY(succeeded(p.graph->stopWhenReady()));
            QCOMPARE(mediatest::frameShown(*p.graph), frame);
        }
        p.graph->seek(43 / Fps);
        QVERIFY(succeeded(p.graph->stopWhenReady()));
        QCOMPARE(mediatest::frameShown(*p.graph), 43);
        SinkFrames sink(p);
        QVERIFY(succeeded(p.graph->run()));
        QTRY_VERIFY(sink.jumps().size() >= 2);
        p.graph->stop();
        verifyJumps(sink, 30, 45, 2);
    }

    // Changing the points while running takes effect at once; clearing them plays on.
    void pointsWhileRunning()
    {
        GraphFixture p("clip60.mp4");
        QCOMPARE(p.rendered, S_OK);
        SinkFrames sink(p);
        LoopRange range;
        range.start = 1.0;
        range.end = 2.5;
        p.graph->setLoop(range);
        p.graph->seek(1.0);
        QVERIFY(succeeded(p.graph->run()));
        QTRY_VERIFY(sink.contains(50));
        // Nearer: the segment playing ends there now. (The seek that makes it may give the
        // frame at the position again, a frame back from the newest that reached the sink.)
        range.end = 1.9;
        p.graph->setLoop(range);
        const auto loopJumps = [&] {
            std::vector<SinkFrames::Jump> found;
            for (const SinkFrames::Jump& jump : sink.jumps())
                if (jump.before - jump.after > 1)
                    found.push_back(jump);
            return found;
        };
        QTRY_VERIFY(loopJumps().size() >= 2);
        for (const SinkFrames::Jump& jump : loopJumps()) {
            QCOMPARE(jump.before, 56);
            QCOMPARE(jump.after, 30);
        }
        QVERIFY(!sink.contains(57));
        // Gone: on past the end, after one more jump at the most (the one queued already).
        const size_t before = loopJumps().size();
        p.graph->setLoop({});
        QTRY_VERIFY(sink.contains(70));
        p.graph->stop();
        QVERIFY(loopJumps().size() <= before + 1);
    }
};

QTEST_MAIN(TestLoop)
#include "tst_loop.moc"
