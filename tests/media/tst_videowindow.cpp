#include "tst_videowindow.h"

#include "barcode.h"
#include "mediatest.h"
#include "platform/media/mediamath.h"
#include "platform/media/videowindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

using namespace media;
using mediatest::GraphFixture;

namespace {

// Records what the message drain receives.
class Drain : public QWidget
{
public:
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

} // namespace

void TestVideoWindow::pictureRectIn_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("letterBox");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("wide in 4:3") << QRect(0, 0, 800, 600) << QSize(1280, 720) << true
                                 << QRect(0, 75, 800, 450);
    QTest::newRow("wide stretched") << QRect(0, 0, 800, 600) << QSize(1280, 720) << false
                                    << QRect(0, 0, 800, 600);
    QTest::newRow("tall in wide") << QRect(0, 0, 900, 500) << QSize(720, 1280) << true
                                  << QRect(309, 0, 281, 500);
    QTest::newRow("same shape") << QRect(0, 0, 640, 360) << QSize(1280, 720) << true << QRect(0, 0, 640, 360);
    QTest::newRow("offset area") << QRect(10, 20, 400, 400) << QSize(200, 100) << true
                                 << QRect(10, 120, 400, 200);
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
    QTest::newRow("pillarbox") << QSize(890, 300) << true << QRect(178, 0, 533, 300);
    QTest::newRow("stretch") << QSize(800, 600) << false << QRect(0, 0, 800, 600);
}

void TestVideoWindow::letterBoxAndStretch()
{
    QFETCH(QSize, window);
    QFETCH(bool, letterBox);
    QFETCH(QRect, expected);
    Shown s(window);
    QVERIFY(s.renderer->setLetterBox(letterBox));
    VideoWindow* w = s.renderer->window();
    QCOMPARE(w->pictureRect(), expected);
    // The picture fills its rectangle; the rest is black.
    s.graph->run();
    QTRY_VERIFY(mediatest::position(*s.graph) > 1.7);
    s.graph->stop();
    const QImage grab = s.owner.grab().toImage();
    QVERIFY(readBarcode(grab, expected) >= 45);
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
    s.graph->videoWindow()->setWindowPosition(10, 20, 300, 200);
    s.graph->videoWindow()->putFullScreenMode(true);
    QVERIFY(s.graph->videoWindow()->fullScreenMode());
    QVERIFY(w->isWindow());
    QVERIFY(w->isVisible());
    QCOMPARE(w->geometry(), s.owner.screen()->geometry());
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
    QVERIFY(drain.received.size() >= 4);
    QCOMPARE(drain.received[0].type, QEvent::MouseButtonPress);
    QCOMPARE(drain.received[0].pos, expected);
    QCOMPARE(drain.received[1].type, QEvent::MouseButtonRelease);
    bool doubleClick = false, escape = false;
    for (const auto& r : drain.received) {
        doubleClick |= r.type == QEvent::MouseButtonDblClick && r.pos == expected;
        escape |= r.type == QEvent::KeyPress && r.key == Qt::Key_Escape;
    }
    QVERIFY(doubleClick);
    QVERIFY(escape);
}
