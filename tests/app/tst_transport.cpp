// The transport under pressure, on the real window and pipelines: the frame on screen and the
// position agree after a pause (steps and captures count from it), quick rate changes and step
// storms across both ends leave playback running, and the picture does not stall after a start.
#include "capture/capturewindow.h"
#include "fixtures.h"
#include "pulseserver.h"
#include "widgets/knob.h"
#include "windowtest.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// Records when the video window paints, to find stalls of the picture.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget* window)
    {
        window->installEventFilter(this);
        m_clock.start();
    }
    std::vector<qint64> times;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            times.push_back(m_clock.elapsed());
        return false;
    }

private:
    QElapsedTimer m_clock;
};

// Records the frame number each paint of the video window shows (-1 for a paint without a
// picture). The window is grabbed just before its own paint, from the same frame the paint uses.
class PaintedFrames : public QObject
{
public:
    explicit PaintedFrames(const media::Player& player) : m_player(player), m_window(player.videoWidget())
    {
        m_window->installEventFilter(this);
    }
    std::vector<int> frames;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || m_grabbing)
            return false;
        m_grabbing = true;
        const QImage image = m_window->grab().toImage();
        m_grabbing = false;
        const QRect picture = m_player.pictureRect();
        frames.push_back(hasPicture(image, picture) ? readBarcode(image, picture) : -1);
        return false;
    }

private:
    // Below the barcode strip every fixture frame is a colourful test pattern; an empty paint
    // is black there (and would read as frame 0).
    static bool hasPicture(const QImage& image, const QRect& picture)
    {
        for (int i = 1; i < 8; ++i)
            for (int j = 2; j < 9; ++j) {
                const QPoint p(picture.left() + picture.width() * i / 8,
                               picture.top() + picture.height() * j / 9);
                if (image.rect().contains(p) && qGray(image.pixel(p)) > 40)
                    return true;
            }
        return false;
    }

    const media::Player& m_player;
    QWidget* m_window;
    bool m_grabbing = false;
};

} // namespace

class TestTransport : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

    // The frame the capture command grabs now.
    static int capturedFrame(MainWindow* w)
    {
        w->captureAtPosition();
        return readBarcode(w->captureController().captureWindow()->Image1->picture());
    }

    // Playing on: the picture moves on by more than `frames` frames and the position follows.
    static bool playsOn(MainWindow* w, int frames)
    {
        const int from = shownFrame(w);
        const double at = position(w);
        if (QTest::qWaitFor(
                [&] { return shownFrame(w) > from + frames && position(w) > at + frames / 30.0 * 0.5; },
                8000))
            return true;
        qWarning("stuck at frame %d (from %d), position %.3f (from %.3f)", shownFrame(w), from, position(w),
                 at);
        return false;
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fx.reset(); }

    // Pausing a playing clip at several moments: the frame on screen is the one a capture
    // gives, a one-frame step shows the next one and a ten-frame step the tenth after that.
    void pauseAgreesWithTheFrameOnScreen_data()
    {
        QTest::addColumn<int>("key"); // how the user pauses
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("click on the picture") << 0;
    }
    void pauseAgreesWithTheFrameOnScreen()
    {
        QFETCH(int, key);
        auto w = m_fx->create({fixturePath("clip60.mp4")});
        QVERIFY(w->player().isPlaying());
        QTRY_VERIFY(shownFrame(w.get()) >= 5);
        for (int run : {3, 7, 12, 5, 9, 17}) {
            const int from = shownFrame(w.get());
            QTRY_VERIFY(shownFrame(w.get()) >= from + run);
            if (key)
                QTest::keyClick(w.get(), Qt::Key(key));
            else
                QTest::mouseClick(w->controls().videoPanel, Qt::LeftButton, {},
                                  w->controls().videoPanel->rect().center());
            QVERIFY(!w->player().isPlaying());
            const int captured = capturedFrame(w.get());
            QTRY_COMPARE(shownFrame(w.get()), captured);
            QCOMPARE(frameAt(position(w.get())), captured);
            QTest::keyClick(w.get(), Qt::Key_Right, Qt::AltModifier);
            QTRY_COMPARE(shownFrame(w.get()), captured + 1);
            QTest::keyClick(w.get(), Qt::Key_Right);
            QTRY_COMPARE(shownFrame(w.get()), captured + 11);
            QCOMPARE(capturedFrame(w.get()), captured + 11);
            QTest::keyClick(w.get(), Qt::Key_Space);
            QVERIFY(w->player().isPlaying());
        }
    }

    // The rate sequence that froze the picture: one notch up, two down, ten quick notches
    // down to 0.1x, the dial's end (5.0x) and a middle click (1.0x). Playback goes on after
    // every round.
    void rateChangeStorm()
    {
        auto w = m_fx->create({fixturePath("clip60.mp4")});
        QTRY_VERIFY(shownFrame(w.get()) >= 5);
        for (int round = 0; round < 4; ++round) {
            w->rateDialWheel(120);
            QTest::qWait(200); // the user's pace
            w->rateDialWheel(-120);
            w->rateDialWheel(-120);
            for (int i = 0; i < 10; ++i) {
                QTest::qWait(200);
                w->rateDialWheel(-120);
            }
            QCOMPARE(w->controls().rateDial->Position(), 1);
            QTest::qWait(200);
            QTest::keyClick(w->controls().rateDial, Qt::Key_End);
            QCOMPARE(w->controls().rateDial->Position(), 50);
            QVERIFY2(playsOn(w.get(), 30), "at 5.0x");
            QTest::mouseClick(w->controls().rateDial, Qt::MiddleButton);
            QCOMPARE(w->controls().rateDial->Position(), 10);
            QVERIFY2(playsOn(w.get(), 10), "at 1.0x");
        }
    }

    // Rate changes with no pause between them, while playing, then playback goes on.
    void rateChangesBackToBack()
    {
        auto w = m_fx->create({fixturePath("clip60.mp4")});
        QTRY_VERIFY(shownFrame(w.get()) >= 5);
        for (int round = 0; round < 3; ++round) {
            for (int p : {11, 9, 8, 5, 1, 50, 10, 1, 50, 3, 10})
                w->controls().rateDial->setPosition(p);
            QVERIFY(playsOn(w.get(), 10));
        }
    }

    // Twelve quick one-step-back presses across the start, and steps on past the end: each
    // time playback goes on afterwards (past the end the single entry starts again).
    void stepStormsAcrossBothEnds_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing") << true;
        QTest::newRow("paused") << false;
    }
    void stepStormsAcrossBothEnds()
    {
        QFETCH(bool, playing);
        auto w = m_fx->create({fixturePath("clip60.mp4")});
        for (int round = 0; round < 3; ++round) {
            w->player().seek(1.0 + round * 0.3);
            if (!playing)
                w->pause();
            for (int i = 0; i < 12; ++i) {
                QTest::keyClick(w.get(), Qt::Key_Left);
                QTest::qWait(30);
            }
            // Paused, the picture rests on frame 0; playing, it goes on from the start at once,
            // so only its being back near the start can be seen.
            if (playing)
                QTRY_VERIFY(shownFrame(w.get()) < 15);
            else
                QTRY_COMPARE(shownFrame(w.get()), 0);
            if (!playing)
                QTest::keyClick(w.get(), Qt::Key_Space);
            QVERIFY(w->player().isPlaying());
            QVERIFY2(playsOn(w.get(), 10), "after steps across the start");
        }
        w->player().seek(w->player().duration() - 1.5);
        if (!playing)
            w->pause();
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(w.get(), Qt::Key_Right);
            QTest::qWait(30);
        }
        if (!playing)
            QTest::keyClick(w.get(), Qt::Key_Space);
        // At the end the single entry opens again and plays from its start.
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) < 10, 10000);
        QVERIFY2(playsOn(w.get(), 10), "after steps past the end");
    }

    // A long mix of what the user does: space, steps, stop, bar clicks and thumb drags, with
    // rate changes; afterwards play still plays.
    void longMixLeavesPlayResponding()
    {
        auto w = m_fx->create({fixturePath("clip60.mp4")});
        QTRY_VERIFY(shownFrame(w.get()) >= 3);
        const QList<QPair<int, Qt::KeyboardModifiers>> keys = {{Qt::Key_Space, {}},
                                                               {Qt::Key_Right, Qt::AltModifier},
                                                               {Qt::Key_Left, {}},
                                                               {Qt::Key_Right, {}},
                                                               {Qt::Key_Space, {}},
                                                               {Qt::Key_Left, Qt::ShiftModifier},
                                                               {Qt::Key_Right, Qt::ControlModifier}};
        for (int i = 0; i < 120; ++i) {
            switch (i % 9) {
            case 0:
                w->stop();
                w->play();
                break;
            case 3:
                w->progressBarPressed(Qt::LeftButton, (i * 37) % w->controls().seekProgressBar->width());
                break;
            case 5:
                w->controls().seekSlider->setSliderDown(true);
                w->controls().seekSlider->setValue((i * 7) % 50);
                w->controls().seekSlider->setValue((i * 7 + 1) % 50);
                w->controls().seekSlider->setSliderDown(false);
                break;
            case 7:
                w->controls().rateDial->setPosition(i % 2 ? 20 : 10);
                break;
            default:
                QTest::keyClick(w.get(), Qt::Key(keys[i % keys.size()].first), keys[i % keys.size()].second);
            }
            QTest::qWait(i % 4 * 15);
        }
        w->controls().rateDial->setPosition(10);
        if (!w->player().isPlaying())
            QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(w->player().isPlaying());
        QVERIFY(playsOn(w.get(), 15));
        QTest::keyClick(w.get(), Qt::Key_Space);
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(playsOn(w.get(), 15));
    }

    // A start with a file: the first picture on screen is the file's first frame, however long
    // the window takes to appear, and the picture then moves on.
    void startPaintsTheFirstFrameFirst_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::newRow("320x180 with sound") << QStringLiteral("clip60.mp4");
        QTest::newRow("1280x720 with sound") << QStringLiteral("clip720.mp4");
        QTest::newRow("no sound, pixels not square") << QStringLiteral("sar43.mp4");
    }
    void startPaintsTheFirstFrameFirst()
    {
        QFETCH(QString, clip);
        auto w = m_fx->create({fixturePath(clip)}, false);
        QVERIFY(w->player().isPlaying());
        PaintedFrames painted(w->player());
        // The window appears a while after the start, as when the other windows are built first.
        QTRY_VERIFY(position(w.get()) >= 0.25);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_VERIFY(std::count_if(painted.frames.begin(), painted.frames.end(), [](int f) { return f > 0; }) >
                    3);
        const auto first =
            std::find_if(painted.frames.begin(), painted.frames.end(), [](int f) { return f >= 0; });
        QVERIFY(first != painted.frames.end());
        QCOMPARE(*first, 0);
    }

    // After a start with a file the picture moves on through its first five seconds and keeps
    // up with the position. The sound server is a fresh one whose sink is idle, as on a desktop
    // where nothing plays: a stream joining it waits out over a second of the sink's latency.
    // (The longest time the picture stands still in those seconds is a speed figure:
    // bench/transport.sh measures it.)
    void noStallAfterStart()
    {
        if (!PulseServer::available())
            QSKIP("no pulseaudio");
        PulseEnvironment env;
        PulseServer server(env, {PulseServer::nullSink(2)});
        QVERIFY(server.waitReady());
        auto w = m_fx->create({fixturePath("clip60.mp4")}, false);
        auto* video = w->player().videoWidget();
        PaintLog log(video);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) >= 5.0, 15000);
        QVERIFY(log.times.size() > 30);
        qint64 worst = 0;
        for (size_t i = 1; i < log.times.size(); ++i)
            worst = std::max(worst, log.times[i] - log.times[i - 1]);
        qInfo("%zu paints in the first 5 s, longest gap %lld ms", log.times.size(), worst);
        // The picture is where the position is, not left behind at the start.
        QTRY_VERIFY(shownFrame(w.get()) >= frameAt(5.0) - 15);
    }
};

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
