#include "tst_videowindow.h"

#include "barcode.h"
#include "mediatest.h"
#include "platform/media/gst_p.h"
#include "platform/media/mediamath.h"
#include "platform/media/videorenderer_p.h"
#include "platform/media/videowindow.h"

#include <gst/video/video.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace media;
using mediatest::GraphFixture;

namespace {

// Records what the message drain receives.
class Drain : public QWidget
{
public:
    // Holds values copied out of the event, because the event itself does not outlive its
    // delivery. The position is in the drain's own coordinates and stays null for keys; the key is
    // 0 for mouse and wheel events.
    struct Received
    {
        QEvent::Type type;
        QPoint pos;
        int key;
    };
    std::vector<Received> received;

protected:
    bool event(QEvent* e) override
    {
        // Recorded events return true, so QWidget's own handling never sees them. Anything else,
        // key releases and paints included, goes on to QWidget and leaves no entry.
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            received.push_back({e->type(), static_cast<QMouseEvent*>(e)->position().toPoint(), 0});
            return true;
        case QEvent::Wheel:
            received.push_back({e->type(), static_cast<QWheelEvent*>(e)->position().toPoint(), 0});
            return true;
        case QEvent::KeyPress:
            received.push_back({e->type(), {}, static_cast<QKeyEvent*>(e)->key()});
            return true;
        default:
            return QWidget::event(e);
        }
    }
};

// A renderer that shows clip720.mp4 at `seconds` in an owner of the given size.
struct Shown : GraphFixture
{
    QWidget owner;
    explicit Shown(QSize size, double seconds = 1.5) : GraphFixture("clip720.mp4")
    {
        owner.resize(size);
        owner.show();
        graph->videoWindow()->putOwner(&owner);
        graph->videoWindow()->setWindowPosition(0, 0, size.width(), size.height());
        graph->seek(seconds);
        graph->stopWhenReady();
        mediatest::currentImage(*graph); // waits until the frame is there
    }
};

// Writes `frames` frames of `size` at 30 fps as H.264 in MPEG-TS, stamped from `offset` on.
// Parts written one after the other join into one stream that changes size where they meet.
bool writeTsPart(const QString& path, QSize size, int frames, GstClockTime offset)
{
    gst::ensureInit();
    const QString description =
        QStringLiteral("videotestsrc num-buffers=%1 timestamp-offset=%2 ! "
                       "video/x-raw,width=%3,height=%4,framerate=30/1 ! openh264enc ! h264parse ! "
                       "mpegtsmux ! filesink location=\"%5\"")
            .arg(frames)
            .arg(offset)
            .arg(size.width())
            .arg(size.height())
            .arg(path);
    GError* error = nullptr;
    const gst::ElementPtr pipeline(gst_parse_launch(description.toUtf8().constData(), &error),
                                   gst::Ref::Sink);
    const gst::ErrorPtr owned(error);
    if (!pipeline || error)
        return false;
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const gst::BusPtr bus(gst_element_get_bus(pipeline.get()), gst::Ref::Adopt);
    const gst::MessagePtr message(
        gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND,
                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)),
        gst::Ref::Adopt);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
}

// The first element of `bin` (at any depth) made by `factory`.
gst::ElementPtr elementOf(GstElement* bin, const char* factory)
{
    GstIterator* it = gst_bin_iterate_all_by_element_factory_name(GST_BIN(bin), factory);
    GValue item = G_VALUE_INIT;
    gst::ElementPtr found;
    if (it && gst_iterator_next(it, &item) == GST_ITERATOR_OK)
        found = gst::ElementPtr(GST_ELEMENT(g_value_get_object(&item)), gst::Ref::Add);
    g_value_unset(&item);
    if (it)
        gst_iterator_free(it);
    return found;
}

// The size of the frames the renderer's sink receives now (the converter's output).
QSize deliveredSize(VideoRenderer& renderer)
{
    auto* impl = dynamic_cast<VideoRendererImpl*>(&renderer);
    const gst::ElementPtr sink = impl ? elementOf(impl->element(), "appsink") : gst::ElementPtr();
    const gst::PadPtr pad(sink ? gst_element_get_static_pad(sink.get(), "sink") : nullptr, gst::Ref::Adopt);
    const gst::CapsPtr caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr, gst::Ref::Adopt);
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps.get()))
        return {};
    return {GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
}

// Holds the renderer's streaming thread inside its first change of the size it asks the
// converter for, where a preempted thread could stop: after it set the scaling method for the
// new size and before it set the caps. It goes on when the UI thread lets it, or after a second
// (a renderer that makes the UI thread wait for that change to end leaves it nothing to do
// meanwhile).
struct HeldResize
{
    std::atomic<bool> armed{true};
    std::atomic<bool> held{false};
    std::mutex mutex;
    std::condition_variable letGo;
    bool released = false;

    // Streaming thread: the converter's scaling method was set.
    static void methodSet(GObject*, GParamSpec*, gpointer data)
    {
        auto& self = gst::userData<HeldResize>(data);
        if (QThread::currentThread() == qApp->thread() || !self.armed.exchange(false))
            return;
        std::unique_lock lock(self.mutex);
        self.held = true;
        self.letGo.wait_for(lock, std::chrono::seconds(1), [&] { return self.released; });
    }
    // UI thread.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        letGo.notify_all();
    }

    static std::shared_ptr<HeldResize> install(VideoRenderer& renderer)
    {
        auto* impl = dynamic_cast<VideoRendererImpl*>(&renderer);
        const gst::ElementPtr convert =
            impl ? elementOf(impl->element(), "videoconvertscale") : gst::ElementPtr();
        if (!convert)
            return nullptr;
        auto hold = std::make_shared<HeldResize>();
        gst::connectSignal(convert.get(), "notify::method", G_CALLBACK(methodSet), hold);
        return hold;
    }
};

} // namespace

void TestVideoWindow::pictureRectIn_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("letterBox");
    QTest::addColumn<QRect>("expected");
    // The width limits the scale: 800/1280 is 0.625, so 720 becomes 450 and the 150 left over is
    // split into 75 above and below.
    QTest::newRow("wide in 4:3") << QRect(0, 0, 800, 600) << QSize(1280, 720) << true
                                 << QRect(0, 75, 800, 450);
    QTest::newRow("wide stretched") << QRect(0, 0, 800, 600) << QSize(1280, 720) << false
                                    << QRect(0, 0, 800, 600);
    // The height limits here: 720 * 500/1280 is 281.25, cut to 281, and half of the remaining 619
    // is cut to 309.
    QTest::newRow("tall in wide") << QRect(0, 0, 900, 500) << QSize(720, 1280) << true
                                  << QRect(309, 0, 281, 500);
    QTest::newRow("same shape") << QRect(0, 0, 640, 360) << QSize(1280, 720) << true << QRect(0, 0, 640, 360);
    // The result keeps the area's origin: a height of 200 in 400 leaves 100 above, added to the
    // top of 20.
    QTest::newRow("offset area") << QRect(10, 20, 400, 400) << QSize(200, 100) << true
                                 << QRect(10, 120, 400, 200);
    // A default QSize is invalid and has no shape to keep, so the whole area is expected.
    QTest::newRow("unknown picture") << QRect(0, 0, 300, 200) << QSize() << true << QRect(0, 0, 300, 200);
}

void TestVideoWindow::pictureRectIn()
{
    QFETCH(QRect, area);
    QFETCH(QSize, picture);
    QFETCH(bool, letterBox);
    QFETCH(QRect, expected);
    QCOMPARE(media::pictureRectIn(area, picture, letterBox), expected);
}

void TestVideoWindow::letterBoxAndStretch_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("letterBox");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("letterbox 4:3") << QSize(800, 600) << true << QRect(0, 75, 800, 450);
    // 300 * 16/9 gives 533, and half of the remaining 357 is cut to 178.
    QTest::newRow("pillarbox") << QSize(890, 300) << true << QRect(178, 0, 533, 300);
    QTest::newRow("stretch") << QSize(800, 600) << false << QRect(0, 0, 800, 600);
}

void TestVideoWindow::letterBoxAndStretch()
{
    QFETCH(QSize, window);
    QFETCH(bool, letterBox);
    QFETCH(QRect, expected);
    Shown s(window);
    // The result tells whether the renderer takes the setting, not which mode is on: the stretch
    // row passes false and still expects true.
    QVERIFY(s.renderer->setLetterBox(letterBox));
    VideoWindow* w = s.renderer->window();
    QCOMPARE(w->pictureRect(), expected);
    // The picture fills its rectangle; the rest is black.
    s.graph->run();
    QTRY_VERIFY(mediatest::position(*s.graph) > 1.7);
    s.graph->stop();
    const QImage grab = s.owner.grab().toImage();
    // The frame on which a running graph stops is not exact, so the check only asks for the
    // starting frame or a later one.
    QVERIFY(readBarcode(grab, expected) >= 45);
    // Only the letterbox row has a bar on top; its sample is the pixel at (400, 37), halfway down
    // the bar.
    if (expected.top() > 0)
        QCOMPARE(qGray(grab.pixel(window.width() / 2, expected.top() / 2)), 0);
}

void TestVideoWindow::ownerGrabShowsTheFrame()
{
    Shown s(QSize(640, 480), 2.5);
    s.renderer->setLetterBox(true);
    const QRect picture = s.renderer->window()->pictureRect();
    QCOMPARE(picture, QRect(0, 60, 640, 360));
    QCOMPARE(readBarcode(s.owner.grab().toImage(), picture), 75);
    // After a seek while stopped, the owner shows the new frame.
    s.graph->seek(0.2);
    QVERIFY(succeeded(s.graph->stopWhenReady()));
    QTRY_COMPARE(readBarcode(s.owner.grab().toImage(), picture), 6);
}

void TestVideoWindow::shownOnlyWhenConnectedOwnedAndAutoShow()
{
    QWidget owner;
    owner.resize(320, 240);
    owner.show();
    GraphFixture p;
    VideoWindow* w = p.renderer->window();
    p.graph->videoWindow()->putOwner(&owner);
    QVERIFY(!w->isVisible()); // not connected yet
    QCOMPARE(p.graph->renderFile(fixturePath("clip_b.mp4")), S_OK);
    QVERIFY(w->isVisible());
    QCOMPARE(w->parentWidget(), &owner);
    p.graph->videoWindow()->putAutoShow(false);
    QVERIFY(!w->isVisible());
    p.graph->videoWindow()->putAutoShow(true);
    QVERIFY(w->isVisible());
    // An audio-only file leaves a new renderer unconnected, hence hidden.
    GraphFixture audio("audio.m4a");
    audio.graph->videoWindow()->putOwner(&owner);
    QVERIFY(!audio.renderer->window()->isVisible());
    // The graph goes, the renderer stays: its window hides.
    p.graph.reset();
    QVERIFY(!w->isVisible());
}

void TestVideoWindow::onlyVmr7HasAspectControl()
{
    QVERIFY(VideoRenderer::create(VideoRendererKind::Vmr7)->setLetterBox(true));
    QVERIFY(!VideoRenderer::create(VideoRendererKind::Vmr9)->setLetterBox(true));
    QVERIFY(!VideoRenderer::create(VideoRendererKind::VideoRenderer)->setLetterBox(true));
}

void TestVideoWindow::fullScreenAndBack()
{
    Shown s(QSize(400, 300));
    VideoWindow* w = s.renderer->window();
    // A place that differs from the fixture's 400x300 at the origin, so the last geometry check
    // proves that this rectangle was restored and not a default.
    s.graph->videoWindow()->setWindowPosition(10, 20, 300, 200);
    s.graph->videoWindow()->putFullScreenMode(true);
    QVERIFY(s.graph->videoWindow()->fullScreenMode());
    QVERIFY(w->isWindow());
    QVERIFY(w->isVisible());
    QCOMPARE(w->geometry(), s.owner.screen()->geometry());
    // The stopped frame has to survive the change to full screen, with nothing running to deliver
    // a new one.
    QCOMPARE(readBarcode(w->grab().toImage(), w->pictureRect()), 45);
    s.graph->videoWindow()->putFullScreenMode(false);
    QVERIFY(!s.graph->videoWindow()->fullScreenMode());
    QVERIFY(!w->isWindow());
    QCOMPARE(w->parentWidget(), &s.owner);
    QCOMPARE(w->geometry(), QRect(10, 20, 300, 200));
    QVERIFY(w->isVisible());
}

void TestVideoWindow::fullScreenEventsReachTheDrain()
{
    Shown s(QSize(400, 300));
    Drain drain;
    drain.resize(200, 100);
    // Set off from the screen's corner so that window and drain coordinates differ. With the
    // screen at the origin and no frame round the drain, (50, 60) becomes (20, 20).
    drain.move(30, 40);
    drain.show();
    s.graph->videoWindow()->putMessageDrain(&drain);
    s.graph->videoWindow()->putFullScreenMode(true);
    VideoWindow* w = s.renderer->window();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    const QPoint at(50, 60);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::keyClick(w, Qt::Key_Escape);
    const QPoint expected = drain.mapFromGlobal(w->mapToGlobal(at));
    // Ends the test before the indexing below could run past the end of the list.
    QVERIFY(drain.received.size() >= 4);
    QCOMPARE(drain.received[0].type, QEvent::MouseButtonPress);
    QCOMPARE(drain.received[0].pos, expected);
    QCOMPARE(drain.received[1].type, QEvent::MouseButtonRelease);
    bool doubleClick = false, escape = false;
    // Searched and not indexed, because QTest's double click also sends presses and releases of
    // its own, which shifts the later entries.
    for (const auto& r : drain.received) {
        doubleClick |= r.type == QEvent::MouseButtonDblClick && r.pos == expected;
        escape |= r.type == QEvent::KeyPress && r.key == Qt::Key_Escape;
    }
    QVERIFY(doubleClick);
    QVERIFY(escape);
}

// The stream's caps reach the renderer on its streaming thread while the window is shown and
// resized on the UI thread: however the two changes of the converter's output meet, the frames
// that follow have the size the window paints at, not the stream's, also after the stream has
// changed its size.
void TestVideoWindow::framesFollowTheWindowWhileTheStreamChangesSize()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath("first.ts"), second = dir.filePath("second.ts");
    QVERIFY(writeTsPart(first, QSize(320, 180), 15, 0));
    QVERIFY(writeTsPart(second, QSize(240, 240), 45, GST_SECOND / 2));
    const QString joined = dir.filePath("sizes.ts");
    QVERIFY(writeFile(joined, readFile(first) + readFile(second)));

    QWidget owner;
    owner.resize(640, 480);
    owner.show();
    GraphFixture p;
    VideoWindow* w = p.graph->videoWindow();
    w->putOwner(&owner);
    w->putAutoShow(false); // hidden: frames come at the stream's size
    QCOMPARE(p.graph->renderFile(joined), S_OK);
    const std::shared_ptr<HeldResize> hold = HeldResize::install(*p.renderer);
    QVERIFY(hold);
    QVERIFY(succeeded(p.graph->run()));
    // The stream's caps have come (a TS stream's only once it flows) and are on their way out.
    QTRY_VERIFY_WITH_TIMEOUT(hold->held, 10000);
    w->putAutoShow(true);
    const QSize last(400, 300);
    for (const QSize& size : {QSize(300, 200), QSize(352, 288), last})
        w->setWindowPosition(0, 0, size.width(), size.height());
    QCOMPARE(p.renderer->window()->pictureRect().size(), last);
    hold->release();

    // A frame cued now comes at the size the window paints at.
    p.graph->stop();
    p.graph->seek(1.2);
    QVERIFY(succeeded(p.graph->stopWhenReady()));
    QVERIFY(!mediatest::currentImage(*p.graph).isNull());
    QTRY_COMPARE(deliveredSize(*p.renderer), last);
}
