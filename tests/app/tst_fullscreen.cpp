// Full screen on a real X server: the picture covers the screen and every handler of the
// video panel keeps working over it.
#include "fixtures.h"
#include "input.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QWheelEvent>

class TestFullScreen : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

    static QWidget* video(MainWindow* w) { return w->player().videoWidget(); }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }

    void middleClickEntersAndEscLeaves()
    {
        auto w = m_fx->create({fixturePath("clip720.mp4")});
        QWidget* v = video(w.get());
        const QRect windowed = v->geometry();
        QTest::mouseClick(v, Qt::MiddleButton, {}, v->rect().center());
        QTRY_VERIFY(v->isWindow() && v->isVisible());
        QVERIFY(w->player().isFullScreen());
        QTRY_COMPARE(v->geometry(), w->screen()->geometry());

        // Keys over the full-screen picture reach the form.
        const bool playing = w->player().isPlaying();
        QTest::keyClick(v, Qt::Key_Space);
        QCOMPARE(w->player().isPlaying(), !playing);
        // So does the wheel, anywhere on the picture.
        w->stop();
        sendWheel(v, QPoint(5, 5), -120, Qt::AltModifier);
        QTRY_VERIFY(position(w.get()) > 0.03);

        QTest::keyClick(v, Qt::Key_Escape);
        QTRY_VERIFY(!v->isWindow());
        QCOMPARE(v->parentWidget(), w->controls().videoPanel);
        QTRY_COMPARE(v->geometry(), windowed);

        // A second middle click in full screen leaves it too.
        w->controls().fullScreenAction->trigger();
        QTRY_VERIFY(v->isWindow());
        QTest::mouseClick(v, Qt::MiddleButton, {}, v->rect().center());
        QTRY_VERIFY(!v->isWindow());
    }

    // A sound file's cover goes full screen as a picture does, in its own proportions.
    void coverCoversTheScreen()
    {
        auto w = m_fx->create({fixturePath("cover.mp3")});
        QTRY_VERIFY(!w->player().coverArt().isNull());
        QWidget* v = video(w.get());
        QTRY_VERIFY(v->isVisible());
        w->controls().fullScreenAction->trigger();
        QTRY_VERIFY(v->isWindow() && v->isVisible());
        QTRY_COMPARE(v->geometry(), w->screen()->geometry());
        const QRect screen = v->rect();
        QCOMPARE(w->player().pictureRect(),
                 QRect((screen.width() - screen.height()) / 2, 0, screen.height(), screen.height()));
        const QImage shot = v->grab().toImage();
        const QColor centre = shot.pixelColor(screen.center());
        // Within the rounding of the smooth scaling and the server's depth.
        QVERIFY2(centre.red() > 240 && centre.green() < 16 && centre.blue() > 240, qPrintable(centre.name()));
        QCOMPARE(shot.pixelColor(2, screen.center().y()), QColor(Qt::black));
        QTest::keyClick(v, Qt::Key_Escape);
        QTRY_VERIFY(!v->isWindow());
        QTRY_COMPARE(v->geometry(), w->controls().videoPanel->rect());
    }

    void withoutAFileNothingHappens()
    {
        auto w = m_fx->create();
        w->controls().fullScreenAction->trigger();
        w->leaveFullScreen();
        QVERIFY(w->isVisible());
    }
};

QTEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
