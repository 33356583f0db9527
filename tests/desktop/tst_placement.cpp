// Window placement under a window manager (openbox on a 1600x1000 Xvfb, see run-with-wm.sh):
// the stored and applied bounds are outer rectangles, frame included, as the X server shows
// them; so are the places of the capture window, the notice and the hover preview.
#include "capture/capturecontroller.h"
#include "capture/capturewindow.h"
#include "capture/hoverpreview.h"
#include "fixtures.h"
#include "platform/system/profilefile.h"
#include "windowtest.h"
#include "xwindow.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

class TestPlacement : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

    static const QRect& screenRect()
    {
        static const QRect r(0, 0, 1600, 1000);
        return r;
    }

    // Starts the window and waits until the window manager framed it and it stopped moving.
    std::unique_ptr<MainWindow> start(const QStringList& args = {})
    {
        auto w = m_fx->create(args);
        (void)QTest::qWaitFor([&] { return xwin::outerRect(w.get()) != xwin::clientRect(w.get()); });
        settle(w.get());
        return w;
    }

    // Waits until the window's outer rectangle has stayed the same for a few reads.
    static QRect settle(const QWidget* w)
    {
        QRect last = xwin::outerRect(w);
        for (int same = 0, tries = 0; same < 3 && tries < 100; ++tries) {
            QTest::qWait(50);
            const QRect now = xwin::outerRect(w);
            same = now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    }

    QByteArray iniBytes() const { return WindowFixture::readFile(m_fx->iniPath()); }

    void writeBounds(int left, int top, int width, int height)
    {
        WindowFixture::writeFile(m_fx->iniPath(),
                                 QStringLiteral("[form]\r\ntop=%1\r\nleft=%2\r\nheight=%3\r\n"
                                                "width=%4\r\n[keikoku]\r\nOnOff=0\r\n")
                                     .arg(top)
                                     .arg(left)
                                     .arg(height)
                                     .arg(width)
                                     .toLatin1());
    }

    QRect storedBounds() const
    {
        const sys::ProfileFile ini(m_fx->iniPath());
        return QRect(ini.readInteger("form", "left", -1), ini.readInteger("form", "top", -1),
                     ini.readInteger("form", "width", -1), ini.readInteger("form", "height", -1));
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }

    void initTestCase()
    {
        QVERIFY2(!xwin::run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("not found"),
                 "no window manager: run under run-with-wm.sh");
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), screenRect());
    }

    // First start: outer 10,10 750x500; then ten untouched start/close cycles change nothing.
    void firstStartAndUntouchedCycles()
    {
        QFile::remove(m_fx->iniPath());
        QByteArray first;
        for (int cycle = 0; cycle <= 10; ++cycle) {
            auto w = start();
            const QRect outer = xwin::outerRect(w.get());
            QVERIFY2(outer == QRect(10, 10, 750, 500),
                     qPrintable(QStringLiteral("cycle %1: outer %2, client %3")
                                    .arg(cycle)
                                    .arg(xwin::text(outer), xwin::text(xwin::clientRect(w.get())))));
            QVERIFY(w->close());
            w.reset();
            if (cycle == 0) {
                first = iniBytes();
                QCOMPARE(storedBounds(), QRect(10, 10, 750, 500));
            } else {
                QCOMPARE(iniBytes(), first);
            }
        }
    }

    // The frame Qt reports agrees with the X server's, and with the window manager's extents.
    void frameAgreesWithTheServer()
    {
        writeBounds(200, 150, 640, 480);
        auto w = start();
        const QRect outer = xwin::outerRect(w.get());
        QCOMPARE(outer, QRect(200, 150, 640, 480));
        QCOMPARE(w->outerBounds(), outer);
        const QList<int> extents = xwin::frameExtents(w.get());
        QCOMPARE(extents.size(), 4);
        const QRect client = xwin::clientRect(w.get());
        QCOMPARE(client, outer.adjusted(extents[0], extents[2], -extents[1], -extents[3]));
    }

    // Closed maximized: stored as the maximized outer rectangle, back there as a normal window.
    void maximizedComesBackAtMaximizedRectangle()
    {
        QRect maximized;
        {
            auto w = start();
            w->showMaximized();
            QTRY_VERIFY(w->isMaximized());
            QTRY_COMPARE(xwin::outerRect(w.get()).width(), screenRect().width());
            maximized = settle(w.get());
            QVERIFY2(screenRect().contains(maximized), qPrintable(xwin::text(maximized)));
            QCOMPARE(w->outerBounds(), maximized);
            QVERIFY(w->close());
        }
        QCOMPARE(storedBounds(), maximized);
        auto w = start();
        QVERIFY(!w->isMaximized());
        QCOMPARE(xwin::outerRect(w.get()), maximized);
    }

    // Closed minimized (as Backspace leaves it): stored with the rectangle it has restored.
    void minimizedIsStoredRestored()
    {
        writeBounds(200, 150, 640, 480);
        auto w = start();
        QCOMPARE(xwin::outerRect(w.get()), QRect(200, 150, 640, 480));
        xwin::xdotool({"key", "BackSpace"});
        QTRY_VERIFY(w->isMinimized());
        QTRY_VERIFY(!xwin::info(w->winId()).viewable);
        QVERIFY(w->close());
        QCOMPARE(storedBounds(), QRect(200, 150, 640, 480));
    }

    // Bounds lying off every screen (a screen that is gone, a damaged file) come back onto it.
    void boundsOffScreenBroughtBack_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::newRow("right-below") << QRect(5000, 4000, 750, 500);
        QTest::newRow("left-above") << QRect(-3000, -2000, 750, 500);
        QTest::newRow("too large") << QRect(-50000, 20, 9000, 7000);
    }
    void boundsOffScreenBroughtBack()
    {
        QFETCH(QRect, stored);
        writeBounds(stored.left(), stored.top(), stored.width(), stored.height());
        auto w = start();
        const QRect outer = xwin::outerRect(w.get());
        QVERIFY2(screenRect().contains(outer), qPrintable(xwin::text(outer)));
        QCOMPARE(outer.size(), stored.size().boundedTo(screenRect().size()));
    }

    // The capture window's outer corner lands on the main window's, every time it is shown.
    void captureWindowOnMainWindowCorner_data()
    {
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("default, near the top") << QPoint(10, 10);
        QTest::newRow("elsewhere") << QPoint(400, 260);
    }
    void captureWindowOnMainWindowCorner()
    {
        QFETCH(QPoint, corner);
        writeBounds(corner.x(), corner.y(), 750, 500);
        auto w = start();
        QCOMPARE(xwin::outerRect(w.get()).topLeft(), corner);
        CaptureWindow* capture = w->captureController().captureWindow();
        for (int shown = 0; shown < 2; ++shown) {
            capture->show();
            QTRY_VERIFY(xwin::outerRect(capture).height() > xwin::clientRect(capture).height());
            QTRY_COMPARE(xwin::outerRect(capture).topLeft(), corner);
            QCOMPARE(settle(capture).topLeft(), corner);
            capture->hide();
            QTRY_VERIFY(!xwin::info(capture->winId()).viewable);
        }
    }

    // The start-up notice: centred on the screen, frame included, not on the main window.
    void noticeCentredOnScreen()
    {
        QFile::remove(m_fx->iniPath()); // first start: the notice is on
        auto w = m_fx->create({}, false);
        auto* notice = new StartupNotice(w.get());
        w->setStartupNotice(notice);
        // The notice runs its own loop; watch it from a timer inside that loop.
        QRect seen;
        QElapsedTimer shownFor;
        QTimer poll;
        connect(&poll, &QTimer::timeout, notice, [&] {
            if (!notice->isVisible())
                return;
            if (!shownFor.isValid())
                shownFor.start();
            const QRect outer = xwin::outerRect(notice);
            const bool framed = outer.height() > notice->height();
            const QPoint off = outer.center() - screenRect().center();
            if ((framed && off.manhattanLength() <= 2) || shownFor.elapsed() > 10000) {
                seen = settle(notice);
                notice->OKBtn->click();
            }
        });
        poll.start(50);
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isNull(), 20000);
        const QPoint off = seen.center() - screenRect().center();
        QVERIFY2(seen.height() > notice->height() && qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(xwin::text(seen)));
    }

    // Near the bar's right end the hover preview turns back from the screen's edge.
    void previewStaysOnScreen_data()
    {
        QTest::addColumn<int>("fromRight");
        QTest::newRow("at the bar's end") << 2;
        QTest::newRow("before the end") << 120;
    }
    void previewStaysOnScreen()
    {
        QFETCH(int, fromRight);
        // The main window flush with the screen's right edge.
        writeBounds(screenRect().width() - 750, 300, 750, 500);
        auto w = start({fixturePath("clip720.mp4")});
        QTRY_VERIFY(w->player().isOpen());
        xwin::xdotool({"mousemove", "100", "100"});
        const QProgressBar* bar = w->controls().seekProgressBar;
        const QPoint target = bar->mapToGlobal(QPoint(bar->width() - fromRight, bar->height() / 2));
        xwin::xdotool({"mousemove", QString::number(target.x() - 40), QString::number(target.y())});
        xwin::xdotool({"mousemove", QString::number(target.x()), QString::number(target.y())});
        HoverPreview* previewWindow = nullptr;
        QTRY_VERIFY((previewWindow = w->captureController().existingPreview()) && previewWindow->isVisible());
        QTRY_COMPARE(w->captureController().lastHoverX(), target.x());
        const QRect preview = xwin::outerRect(previewWindow);
        QVERIFY2(screenRect().contains(preview), qPrintable(xwin::text(preview)));
        // Still just above the bar, beside the pointer.
        QCOMPARE(preview.bottom() + 1, target.y() - bar->height());
        QCOMPARE(preview.left(), std::min(target.x(), screenRect().right() + 1 - preview.width()));
        xwin::xdotool({"mousemove", "100", "100"});
        QTRY_VERIFY(!previewWindow->isVisible());
    }
};

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
