// Keyboard focus and clicks under a window manager, with real keys and clicks through the X
// server: keys do what the window's key handling says wherever the focus is, and a left click
// on the full-screen picture toggles play/pause as it does in the window.
#include "fixtures.h"
#include "modalwatcher.h"

#include "windowtest.h"
#include "xwindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "widgets/knob.h"

class TestFocus : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

    std::unique_ptr<MainWindow> start(const QStringList& args = {})
    {
        auto w = m_fx->create(args);
        QTRY_COMPARE_NO_RETURN(QApplication::activeWindow(), static_cast<QWidget*>(w.get()));
        return w;
    }

    static void key(const char* name) { xwin::xdotool({"key", QString::fromLatin1(name)}); }

    static QString describe(const QWidget* widget)
    {
        if (!widget)
            return QStringLiteral("(none)");
        return QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    }

    static bool onToolBar(const MainWindow* w, const QWidget* widget)
    {
        return widget && qobject_cast<const QAbstractButton*>(widget) &&
               w->controls().ToolBar1->isAncestorOf(widget);
    }

    // Every widget the keyboard's focus reaches by Tab, in order, from where it is now.
    static QList<QWidget*> tabRing()
    {
        QList<QWidget*> ring;
        for (int i = 0; i < 40; ++i) {
            key("Tab");
            settleKeys();
            QWidget* now = QApplication::focusWidget();
            if (!now || ring.contains(now))
                break;
            ring << now;
        }
        return ring;
    }

    // Returns once every key sent before has been handled: a marker key that does nothing
    // (F12) is sent after them and waited for, X delivering keys in order.
    static void settleKeys()
    {
        struct Marker : QObject
        {
            bool seen = false;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F12)
                    seen = true;
                return false;
            }
        } marker;
        qApp->installEventFilter(&marker);
        key("F12");
        QTRY_VERIFY_NO_RETURN(marker.seen);
        qApp->removeEventFilter(&marker);
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }

    void initTestCase()
    {
        QVERIFY2(!xwin::run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("not found"),
                 "no window manager: run under run-with-wm.sh");
    }

    // No tool-bar button ever holds the focus: not after start, not by Tab, not after a click.
    void toolBarButtonsNeverTakeFocus()
    {
        auto w = start();
        QVERIFY2(!onToolBar(w.get(), QApplication::focusWidget()),
                 qPrintable(describe(QApplication::focusWidget())));
        for (QWidget* widget : tabRing())
            QVERIFY2(!onToolBar(w.get(), widget), qPrintable(describe(widget)));
        // A click on 上へ (a button without a dialog) leaves the focus where it was.
        QWidget* before = QApplication::focusWidget();
        const QPoint p = w->controls().tbUehe->mapToGlobal(w->controls().tbUehe->rect().center());
        xwin::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
        settleKeys();
        QCOMPARE(QApplication::focusWidget(), before);
    }

    // With no file open Space does nothing at all: no Open dialog.
    void spaceWithoutFileDoesNothing()
    {
        auto w = start();
        ModalCloser dialog;
        key("space");
        settleKeys();
        QVERIFY(!dialog.seen);
        QCOMPARE(w->controls().ComboBox1->count(), 0);
    }

    // Wherever the focus is, Space only toggles play/pause: it neither presses a button (no
    // Open dialog, no stop and rewind) nor opens the playlist's list.
    void spaceOnlyTogglesWhereverTheFocusIs()
    {
        auto w = start({fixturePath("long200.mp4")});
        QTRY_VERIFY(w->session().isPlaying());
        QTRY_VERIFY(position(w.get()) > 0.2);
        ModalCloser dialog;
        QList<QWidget*> ring = tabRing();
        ring.prepend(nullptr); // the focus where it is after the ring: wherever Tab left it
        QVERIFY(ring.contains(w->controls().ComboBox1));
        for (QWidget* widget : std::as_const(ring)) {
            if (widget)
                widget->setFocus(Qt::TabFocusReason);
            const QString at = describe(QApplication::focusWidget());
            key("space");
            settleKeys();
            QVERIFY2(!w->session().isPlaying(), qPrintable(at));
            QVERIFY2(!dialog.seen, qPrintable(at));
            QVERIFY2(!w->controls().ComboBox1->view()->isVisible(), qPrintable(at));
            // Paused where it was, not stopped and rewound.
            QVERIFY2(position(w.get()) > 0.2, qPrintable(at));
            key("space");
            QTRY_VERIFY2(w->session().isPlaying(), qPrintable(at));
        }
    }

    // The focused playlist list ignores Space (and opens on Alt+Down, as the platform's does).
    void playlistListDoesNotPopUpOnSpace()
    {
        auto w = start({fixturePath("long200.mp4")});
        QTRY_VERIFY(w->session().isPlaying());
        w->controls().ComboBox1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->controls().ComboBox1));
        key("space");
        settleKeys();
        QVERIFY(!w->session().isPlaying());
        QVERIFY(!w->controls().ComboBox1->view()->isVisible());
        key("alt+Down");
        QTRY_VERIFY(w->controls().ComboBox1->view()->isVisible());
        key("Escape");
        QTRY_VERIFY(!w->controls().ComboBox1->view()->isVisible());
    }

    // A dial that has the focus still gets its keys, after the window's key handling.
    void keysReachFocusedDial()
    {
        auto w = start({fixturePath("clip720.mp4")});
        QTRY_VERIFY(w->session().isPlaying());
        w->pause();
        Knob* dial = w->controls().knbOnryo;
        const QPoint face = dial->mapToGlobal(dial->rect().center() + QPoint(0, -12));
        xwin::xdotool({"mousemove", QString::number(face.x()), QString::number(face.y()), "click", "1"});
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dial));
        const int before = dial->Position();
        const double t = position(w.get());
        key("Right");
        QTRY_COMPARE(dial->Position(), before + 1);
        // The window stepped ten frames forward too (paused, so only the step moves it).
        QTRY_VERIFY2(position(w.get()) > t + 0.3, qPrintable(QString::number(position(w.get()) - t)));
        QVERIFY(!w->session().isPlaying());
    }

    // A left click on the full-screen picture toggles play/pause, as in the window.
    void leftClickOnFullScreenPictureToggles()
    {
        auto w = start({fixturePath("clip720.mp4")});
        QTRY_VERIFY(w->session().isPlaying());
        media::VideoWindow* v = w->session().videoRenderer()->window();
        w->controls().acFull->trigger();
        QTRY_VERIFY(v->isWindow() && v->isVisible());
        QTRY_COMPARE(xwin::outerRect(v), v->screen()->geometry());
        // Well outside where the panel lies in the window.
        const QPoint p = v->screen()->geometry().bottomRight() - QPoint(100, 100);
        QVERIFY(!w->controls().Panel_Video->rect().contains(w->controls().Panel_Video->mapFromGlobal(p)));
        for (const bool expected : {false, true}) {
            xwin::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
            QTRY_COMPARE(w->session().isPlaying(), expected);
        }
        key("Escape");
        QTRY_VERIFY(!v->isWindow());
    }
};

QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
