// Watching and moving the position: the status text, the seek bar, the progress bar, end of
// stream, frame steps by keys and wheel, clicks, and the aspect lock.
#include "fixtures.h"
#include "input.h"
#include "player/framestep.h"
#include "widgets/knob.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

class TestNavigation : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

    // A stopped window on the barcode clip, showing frame 0.
    std::unique_ptr<MainWindow> stoppedOnClip()
    {
        auto w = m_fx->create({fixturePath("clip720.mp4")});
        w->stop();
        QTRY_COMPARE_NO_RETURN(shownFrame(w.get()), 0);
        return w;
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }

    void stepSizes()
    {
        QCOMPARE(stepForModifiers(Qt::ShiftModifier | Qt::ControlModifier), 0.1666665);
        QCOMPARE(stepForModifiers(Qt::ControlModifier | Qt::AltModifier), 0.0666666);
        QCOMPARE(stepForModifiers(Qt::AltModifier), 0.0333333);
        QCOMPARE(stepForModifiers(Qt::NoModifier), 0.333333);
        // No limiting: a step back from 0.2 s asks for a negative time.
        QCOMPARE(media::frameStepTarget(0.2, -0.333333), 0.2 - 0.333333);
        // From a frame boundary a one-frame step reaches the next boundary.
        QCOMPARE(media::frameStepTarget(1.0, 0.0333333), 31 / 30.0);
        QCOMPARE(media::frameStepTarget(1.01, 0.0333333), 1.01 + 0.0333333);
    }

    void statusTextAfterStopAndPause()
    {
        auto w = m_fx->create({fixturePath("clip720.mp4")});
        QTRY_VERIFY(position(w.get()) > 1.2);
        w->pause();
        // Where it stopped depends on when the check above saw the position (a slow machine sees
        // it late); the texts and bars show the whole seconds of that place.
        const double paused = position(w.get());
        const int second = int(paused);
        QVERIFY2(second >= 1 && second < 4, qPrintable(QString::number(paused)));
        QTRY_COMPARE(w->statusText(1),
                     QStringLiteral("0:00:%1/0:00:04").arg(second, 2, 10, QLatin1Char('0')));
        QCOMPARE(w->controls().seekProgressBar->value(), second);
        QTest::qWait(300); // the timer keeps ticking; nothing moves
        QCOMPARE(position(w.get()), paused);
        QCOMPARE(w->controls().seekSlider->value(), second);
        w->stop();
        QCOMPARE(w->controls().seekSlider->value(), 0);
        QTRY_COMPARE(w->statusText(1), QStringLiteral("0:00:00/0:00:04"));
    }

    void seekBarGuards()
    {
        auto w = stoppedOnClip();
        // The program's own move does not seek: the bar follows 2.5 s as 2, the position stays.
        w->player().seek(2.5);
        w->updatePosition();
        QCOMPARE(w->controls().seekSlider->value(), 2);
        QCOMPARE(position(w.get()), 2.5);
        // A user's move seeks at once.
        w->controls().seekSlider->setValue(3);
        QCOMPARE(position(w.get()), 3.0);
        QTRY_COMPARE(shownFrame(w.get()), 90);
        // While the thumb is held, the timer leaves it where the user put it.
        w->controls().seekSlider->setSliderDown(true);
        w->controls().seekSlider->setValue(1);
        w->player().seek(2.5);
        w->updatePosition();
        QCOMPARE(w->controls().seekSlider->value(), 1);
        QCOMPARE(w->controls().seekProgressBar->value(), 2);
        w->controls().seekSlider->setSliderDown(false);
        w->updatePosition();
        QCOMPARE(w->controls().seekSlider->value(), 2);
    }

    void keysNeverMoveTheSeekBar()
    {
        auto w = stoppedOnClip();
        w->controls().seekSlider->setFocus();
        const int before = w->controls().seekSlider->value();
        QTest::keyClick(w->controls().seekSlider, Qt::Key_PageUp);
        QTest::keyClick(w->controls().seekSlider, Qt::Key_End);
        QCOMPARE(w->controls().seekSlider->value(), before);
        // The form still saw the arrow first and stepped.
        QTest::keyClick(w->controls().seekSlider, Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(shownFrame(w.get()), 1);
    }

    void progressBarClickSeeksProportionally()
    {
        auto w = m_fx->create({fixturePath("long200.mp4")});
        QCOMPARE(w->controls().seekProgressBar->maximum(), 200);
        const int quarter = w->controls().seekProgressBar->width() / 4;
        QTest::mouseClick(w->controls().seekProgressBar, Qt::LeftButton, {}, QPoint(quarter, 5));
        const double expected =
            w->player().duration() * (double(quarter) / w->controls().seekProgressBar->width());
        QVERIFY(qAbs(position(w.get()) - expected) < 0.5);
        QVERIFY(qAbs(expected - 50.0) < 1.0);
        // The right button does not seek.
        QTest::mouseClick(w->controls().seekProgressBar, Qt::RightButton, {},
                          QPoint(w->controls().seekProgressBar->width() - 2, 5));
        QVERIFY(position(w.get()) < 100);
    }

    void endOfStreamAdvancesAndWraps()
    {
        const QString a = fixturePath("clip_b.mp4");
        auto w = m_fx->create({a, a});
        QCOMPARE(w->controls().playlistBox->currentIndex(), 1);
        const int first = w->player().pipelineGeneration();
        // The last entry ends: the first opens and plays.
        QTRY_VERIFY_WITH_TIMEOUT(w->player().pipelineGeneration() != first, 10000);
        QCOMPARE(w->controls().playlistBox->currentIndex(), 0);
        QVERIFY(w->player().isPlaying());
        const int second = w->player().pipelineGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(w->player().pipelineGeneration() != second, 10000);
        QCOMPARE(w->controls().playlistBox->currentIndex(), 1);
        // The list file is not rewritten by advancing.
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), WindowFixture::listBytes({a, a}));
    }

    void singleEntryRepeats()
    {
        auto w = m_fx->create({fixturePath("clip_b.mp4")});
        const int first = w->player().pipelineGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(w->player().pipelineGeneration() != first, 10000);
        QCOMPARE(w->controls().playlistBox->currentIndex(), 0);
        QVERIFY(w->player().isOpen());
    }

    void endOfStreamWithEmptyListClearsTheGraph()
    {
        auto w = m_fx->create({fixturePath("clip_b.mp4")});
        w->controls().playlistBox->clear();
        QTRY_VERIFY_WITH_TIMEOUT(!w->controls().positionTimer->isActive(), 10000);
        // Emptied, not released.
        QCOMPARE(w->player().state(), media::PlayerState::Empty);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->statusText(i), QString());
    }

    void keySteps_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("frame");
        QTest::newRow("alt: 1 frame") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::AltModifier) << 1;
        QTest::newRow("ctrl: 2 frames")
            << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier) << 2;
        QTest::newRow("shift: 5 frames")
            << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 5;
        QTest::newRow("shift wins over ctrl")
            << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << 5;
        QTest::newRow("none: 10 frames") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << 10;
    }
    void keySteps()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, frame);
        auto w = stoppedOnClip();
        QTest::keyClick(w.get(), Qt::Key(key), modifiers);
        QTRY_COMPARE(shownFrame(w.get()), frame);
        // And back by the same step.
        QTest::keyClick(w.get(), Qt::Key_Left, modifiers);
        QTRY_COMPARE(shownFrame(w.get()), 0);
    }

    void repeatedOneFrameSteps()
    {
        auto w = stoppedOnClip();
        for (int i = 1; i <= 5; ++i) {
            QTest::keyClick(w.get(), Qt::Key_Right, Qt::AltModifier);
            QTRY_COMPARE(shownFrame(w.get()), i);
        }
        for (int i = 4; i >= 0; --i) {
            QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
            QTRY_COMPARE(shownFrame(w.get()), i);
        }
    }

    void spaceToggles()
    {
        auto w = stoppedOnClip();
        QVERIFY(!w->player().isPlaying());
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(w->player().isPlaying());
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(!w->player().isPlaying());
        // A click on the picture toggles too.
        QTest::mouseClick(w->controls().videoPanel, Qt::LeftButton, {},
                          w->controls().videoPanel->rect().center());
        QVERIFY(w->player().isPlaying());
    }

    void keysWithoutAFile()
    {
        auto w = m_fx->create();
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(!w->player().isPlaying());
        QTest::keyClick(w.get(), Qt::Key_Backspace);
        QCOMPARE(w->controls().volumeDial->Position(), 0);
        QTRY_VERIFY(w->isMinimized());
    }

    void wheelEdgeRule_data()
    {
        QTest::addColumn<int>("dy"); // offset from the panel's height
        QTest::addColumn<bool>("steps");
        QTest::newRow("last row inside") << -1 << true;
        QTest::newRow("just below") << 0 << false;
    }
    void wheelEdgeRule()
    {
        QFETCH(int, dy);
        QFETCH(bool, steps);
        auto w = stoppedOnClip();
        w->player().seek(1.0);
        const QPoint at =
            w->controls().videoPanel->mapTo(w.get(), QPoint(10, w->controls().videoPanel->height() + dy));
        QWidget* under = w->childAt(at);
        QVERIFY(under);
        // A backward turn (negative delta) steps forward.
        sendWheel(under, under->mapFrom(w.get(), at), -120);
        QCOMPARE(position(w.get()) > 1.3, steps);
    }

    void wheelOverTheVideoSteps()
    {
        auto w = stoppedOnClip();
        QWidget* under =
            w->childAt(w->controls().videoPanel->mapTo(w.get(), w->controls().videoPanel->rect().center()));
        QVERIFY(under);
        const QPoint local = under->rect().center();
        sendWheel(under, local, -120, Qt::AltModifier);
        QTRY_COMPARE(shownFrame(w.get()), 1);
        sendWheel(under, local, -1, Qt::ShiftModifier); // any size is one step
        QTRY_COMPARE(shownFrame(w.get()), 6);
        sendWheel(under, local, 240, Qt::ControlModifier);
        QTRY_COMPARE(shownFrame(w.get()), 4);
        // Over the playlist box it does not step.
        sendWheel(w->controls().playlistBox, w->controls().playlistBox->rect().center(), 120);
        QCOMPARE(shownFrame(w.get()), 4);
    }

    void aspectLockPlacesThePicture()
    {
        auto w = m_fx->create({fixturePath("clip720.mp4")});
        w->resize(900, 900); // a tall panel: letterboxing leaves bars above and below
        auto* video = w->player().videoWidget();
        QTRY_COMPARE(video->size(), w->controls().videoPanel->size());
        // The bars come once the stream's size is known (its first frame, on a streaming thread).
        QTRY_VERIFY2(w->player().pictureRect().height() < video->height() - 50,
                     qPrintable(QString::number(w->player().pictureRect().height())));
        const QRect boxed = w->player().pictureRect();
        QCOMPARE(qRound(double(boxed.width()) / boxed.height() * 9), 16);
        w->controls().keepAspectButton->click();
        QVERIFY(!w->controls().keepAspectAction->isChecked());
        QCOMPARE(w->player().pictureRect(), video->rect());
        // The menu item mirrors the button and flips it back.
        w->prepareContextMenu();
        QVERIFY(!w->controls().keepAspectItem->isChecked());
        w->controls().keepAspectItem->trigger();
        QVERIFY(w->controls().keepAspectAction->isChecked());
        QCOMPARE(w->player().pictureRect(), boxed);
        // The state survives a new graph.
        w->controls().keepAspectButton->click();
        w->playCurrentEntry();
        QCOMPARE(w->player().pictureRect(), w->controls().videoPanel->rect());
    }

    void stormsAndOutOfRangeSeeksLeavePlaybackSound()
    {
        auto w = stoppedOnClip();
        // Before the start and past the end: passed on unchanged, nothing breaks.
        w->player().seek(-5.0);
        w->player().seek(w->player().duration() + 10.0);
        QWidget* under =
            w->childAt(w->controls().videoPanel->mapTo(w.get(), w->controls().videoPanel->rect().center()));
        QVERIFY(under);
        for (int i = 0; i < 200; ++i)
            sendWheel(under, under->rect().center(), i % 2 ? 120 : -120);
        for (int i = 0; i < 200; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier, QString(), true);
            QApplication::sendEvent(w.get(), &repeat);
        }
        // Still exact afterwards.
        w->stop();
        QTRY_COMPARE(shownFrame(w.get()), 0);
        QTest::keyClick(w.get(), Qt::Key_Right, Qt::ShiftModifier);
        QTRY_COMPARE(shownFrame(w.get()), 5);
        w->play();
        QVERIFY(w->player().isPlaying());
    }

    void contextMenuShowsCaptureModeAndAspect()
    {
        auto w = m_fx->create();
        w->captureController().setMode(capture::Mode::VideoRenderer);
        w->prepareContextMenu();
        QCOMPARE(w->controls().contextCaptureModeMenu->title(), QStringLiteral("VIDEO"));
        QVERIFY(w->controls().keepAspectItem->isChecked());
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
