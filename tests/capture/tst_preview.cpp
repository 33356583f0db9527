// The hover preview over the progress bar: enter, move and leave with real events.
#include "capturetest.h"
#include "modalwatcher.h"
#include "platform/media/probe.h"
#include "windowtest.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>

namespace {

QPoint barPoint(MainWindow* w, int x, int y = 10)
{
    return w->controls().seekProgressBar->mapToGlobal(QPoint(x, y));
}

void enterBar(MainWindow* w, int x)
{
    const QPoint global = barPoint(w, x);
    QCursor::setPos(global);
    QEnterEvent enter(QPointF(x, 10), QPointF(x, 10), QPointF(global));
    QCoreApplication::sendEvent(w->controls().seekProgressBar, &enter);
}

void moveOnBar(MainWindow* w, int x, int y = 10)
{
    const QPoint global = barPoint(w, x, y);
    QCursor::setPos(global);
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(global), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w->controls().seekProgressBar, &move);
}

// One row per capture mode, by the name the mode button shows.
void captureModeRows()
{
    QTest::addColumn<int>("mode");
    const char* names[] = {"VMR9", "VMR7", "VIDEO", "MEDIA"};
    for (int mode = 0; mode < 4; ++mode)
        QTest::newRow(names[mode]) << mode;
}

void leaveBar(MainWindow* w)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w->controls().seekProgressBar, &leave);
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;
    HoverPreview* m_preview = nullptr; // the preview of the window under test

    int shown() const { return readBarcode(m_preview->Image2->picture()); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<WindowFixture>();
        // Away from where the new window's bar will be, so that it gets no real enter event.
        QCursor::setPos(QPoint(0, 0));
    }
    void cleanup()
    {
        m_preview = nullptr;
        m_fx.reset();
    }

    void designedWindow()
    {
        auto w = m_fx->create();
        m_preview = w->captureController().preview();
        QVERIFY(m_preview->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(m_preview->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(m_preview->size(), QSize(200, 112));
        QCOMPARE(m_preview->Image2->geometry(), QRect(0, 0, 200, 112));
    }

    // Entering shows the start of the file above the pointer; moves show the frame under it,
    // in every capture mode; leaving hides the window at once.
    void hoverShowsExactFrames_data() { captureModeRows(); }
    void hoverShowsExactFrames()
    {
        QFETCH(int, mode);
        auto w = m_fx->create({fixturePath("clip720.mp4")});
        m_preview = w->captureController().preview();
        // After the window's creation, which sets mode 0.
        w->captureController().setMode(capture::Mode(mode));
        QVERIFY(w->player().isOpen());
        const int width = w->controls().seekProgressBar->width();
        enterBar(w.get(), width / 2);
        QVERIFY(m_preview->isVisible());
        QCOMPARE(m_preview->LastGrabTime, 0.0);
        QCOMPARE(shown(), 0);
        const QPoint cursor = barPoint(w.get(), width / 2);
        QCOMPARE(m_preview->pos(), QPoint(cursor.x(), cursor.y() - 112 - 20));
        QCOMPARE(w->captureController().lastHoverX(), cursor.x());

        // A sweep forward, a step back and a jump: each the frame under the pointer.
        for (int x : {width / 4, width / 4 + 1, width / 4 + 2, width / 4 + 9, width / 8, width - 1, 1}) {
            moveOnBar(w.get(), x);
            const double t = w->player().duration() * (double(x) / width);
            QCOMPARE(m_preview->LastGrabTime, t);
            QCOMPARE(shown(), frameAt(t));
            QCOMPARE(w->captureController().lastHoverX(), barPoint(w.get(), x).x());
        }
        leaveBar(w.get());
        QVERIFY(!m_preview->isVisible());
        // The next visit shows the previous frame until its own grab replaces it.
        QCOMPARE(shown(), frameAt(w->player().duration() / width));
    }

    // Interlaced video previews in the renderer modes as the frame under the pointer, widened to
    // square pixels and deinterlaced; MEDIA takes no such stream and shows nothing.
    void hoverOnInterlacedVideo_data() { captureModeRows(); }
    void hoverOnInterlacedVideo()
    {
        QFETCH(int, mode);
        auto w = m_fx->create({fixturePath("interlaced.mp4")});
        m_preview = w->captureController().preview();
        w->captureController().setMode(capture::Mode(mode));
        QVERIFY(w->player().isOpen());
        const int width = w->controls().seekProgressBar->width();
        enterBar(w.get(), width / 2);
        QVERIFY(m_preview->isVisible());
        for (int x : {width / 3, width / 3 + 1, width / 8, width - 2}) {
            moveOnBar(w.get(), x);
            const QImage picture = m_preview->Image2->picture();
            if (mode == 3) {
                QVERIFY(picture.isNull());
                continue;
            }
            QCOMPARE(picture.size(), QSize(853, 480));
            QCOMPARE(readBarcode(picture), frameAt(w->player().duration() * (double(x) / width)));
            QVERIFY2(combing(picture) < 8, qPrintable(QString::number(combing(picture))));
        }
    }

    // Only a change of the pointer's X grabs.
    void verticalMoveDoesNotGrab()
    {
        auto w = m_fx->create({fixturePath("clip720.mp4")});
        m_preview = w->captureController().preview();
        enterBar(w.get(), 100);
        moveOnBar(w.get(), 200, 10);
        const int grabs = m_preview->GrabCount;
        const QPoint before = m_preview->pos();
        moveOnBar(w.get(), 200, 3);
        QCOMPARE(m_preview->GrabCount, grabs);
        QCOMPARE(m_preview->pos(), before);
    }

    // The time is duration x (X / bar width), unrounded: the 200 s clip over 759 pixels.
    void timeForX_data()
    {
        QTest::addColumn<int>("x");
        QTest::newRow("middle") << 379;
        QTest::newRow("start") << 0;
        QTest::newRow("one pixel") << 1;
    }
    void timeForX()
    {
        QFETCH(int, x);
        auto w = m_fx->create({fixturePath("long200.mp4")});
        m_preview = w->captureController().preview();
        w->controls().seekProgressBar->setFixedWidth(759);
        QTRY_COMPARE(w->controls().seekProgressBar->width(), 759);
        enterBar(w.get(), 500);
        const double duration = w->player().duration();
        QVERIFY(qAbs(duration - 200.0) < 0.1);
        const int grabs = m_preview->GrabCount;
        moveOnBar(w.get(), x);
        QVERIFY(qAbs(m_preview->LastGrabTime - duration * x / 759) < 1e-12);
        QCOMPARE(m_preview->GrabCount, grabs + 1);
    }

    void noPreviewWithoutGraph()
    {
        auto w = m_fx->create();
        m_preview = w->captureController().preview();
        w->captureController().setLastHoverX(-5);
        enterBar(w.get(), 50);
        moveOnBar(w.get(), 60);
        QVERIFY(!m_preview->isVisible());
        QCOMPARE(w->captureController().lastHoverX(), -5);
        QCOMPARE(m_preview->GrabCount, 0);
    }

    // A graph but no file opened successfully yet: only the X is recorded.
    void noPreviewBeforeFirstSuccessfulOpen()
    {
        QTemporaryDir dir;
        const QString notMedia = dir.filePath("notmedia.mp4");
        WindowFixture::writeFile(notMedia, "not a media file");
        ModalWatcher watcher;
        auto w = m_fx->create({notMedia});
        m_preview = w->captureController().preview();
        QCOMPARE(watcher.texts, QStringList{notMedia + QStringLiteral("\rは開けません")});
        QVERIFY(w->player().state() != media::PlayerState::Closed);
        QVERIFY(!w->player().isOpen());
        enterBar(w.get(), 50);
        QCOMPARE(w->captureController().lastHoverX(), barPoint(w.get(), 50).x());
        moveOnBar(w.get(), 60);
        QVERIFY(!m_preview->isVisible());
        QCOMPARE(m_preview->GrabCount, 0);
    }

    // The kept probe follows the playing file and decodes forward along a sweep.
    void keptDetectorFollowsFile()
    {
        auto w = m_fx->create({fixturePath("clip720.mp4")});
        m_preview = w->captureController().preview();
        enterBar(w.get(), 10);
        for (int x = 100; x < 140; ++x)
            moveOnBar(w.get(), x);
        const media::MediaProbe* first = m_preview->probe();
        QVERIFY(first);
        const media::ProbeCounters c = first->counters();
        QVERIFY2(
            c.forward + c.reused > c.seeks,
            qPrintable(
                QStringLiteral("reused %1 forward %2 seeks %3").arg(c.reused).arg(c.forward).arg(c.seeks)));

        w->addToPlaylist(fixturePath("clip_b.mp4"));
        w->playCurrentEntry();
        QCOMPARE(w->player().path(), fixturePath("clip_b.mp4"));
        moveOnBar(w.get(), 200);
        QCOMPARE(m_preview->Image2->picture().size(), QSize(640, 360));
        QCOMPARE(shown(), frameAt(w->player().duration() * 200.0 / w->controls().seekProgressBar->width()));
    }

    // The playing file removed from disk: the grab fails quietly, the last frame stays.
    void playingFileGone()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(QFile::copy(fixturePath("clip720.mp4"), copy));
        auto w = m_fx->create({copy});
        m_preview = w->captureController().preview();
        enterBar(w.get(), 10);
        moveOnBar(w.get(), 100);
        const int before = shown();
        QVERIFY(QFile::remove(copy));
        moveOnBar(w.get(), 300);
        QVERIFY(m_preview->isVisible());
        QCOMPARE(shown(), before);
    }
};

std::unique_ptr<QObject> makePreviewTest()
{
    return std::make_unique<TestPreview>();
}

#include "tst_preview.moc"
