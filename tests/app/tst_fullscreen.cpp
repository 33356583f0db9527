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
