// Keyboard focus and clicks under a window manager, with real keys and clicks through the X
// server: keys do what the window's key handling says wherever the focus is, the focus rests on
// the seek bar unless the user moves it, and a left click on the full-screen picture toggles
// play/pause as it does in the window.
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
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "platform/system/profilefile.h"
#include "themes/themes.h"
#include "widgets/knob.h"

class TestFocus : public QObject
{
    Q_OBJECT
public:
    // What may move the keyboard focus on its own before the user presses keys.
    enum class Before
    {
        Start,
        OpenDialog,
        ContextMenu,
        CaptureModeMenu,
        FullScreen
    };
    Q_ENUM(Before)

private:
    std::unique_ptr<WindowFixture> m_fx;

    std::unique_ptr<MainWindow> start(const QStringList& args = {})
    {
        auto w = m_fx->create(args);
        QTRY_COMPARE_NO_RETURN(QApplication::activeWindow(), static_cast<QWidget*>(w.get()));
        return w;
    }

    static void key(const char* name) { xwin::xdotool({"key", QString::fromLatin1(name)}); }

    static void click(QWidget* widget, const char* button = "1")
    {
        const QPoint p = widget->mapToGlobal(widget->rect().center());
        xwin::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", button});
    }

    static void goThrough(MainWindow* w, Before before)
    {
        const MainWindowControls& ui = w->controls();
        switch (before) {
        case Before::Start:
            break;
        case Before::OpenDialog: {
            // The dialog runs its own loop; it is closed from inside it.
            ModalCloser dialog;
            click(ui.openButton);
            QTRY_VERIFY_NO_RETURN(dialog.seen && !QApplication::activeModalWidget());
            break;
        }
        case Before::ContextMenu:
            click(ui.videoPanel, "3");
            QTRY_VERIFY_NO_RETURN(ui.contextMenu->isVisible());
            key("Escape");
            QTRY_VERIFY_NO_RETURN(!ui.contextMenu->isVisible());
            break;
        case Before::CaptureModeMenu: {
            // The button's menu runs its own loop; Escape is pressed from inside it.
            bool seen = false;
            QTimer closer;
            connect(&closer, &QTimer::timeout, [&] {
                if (ui.captureModeMenu->isVisible() && !seen) {
                    seen = true;
                    key("Escape");
                }
            });
            closer.start(10);
            click(ui.captureModeButton);
            QTRY_VERIFY_NO_RETURN(seen && !ui.captureModeMenu->isVisible());
            break;
        }
        case Before::FullScreen: {
            QWidget* v = w->player().videoWidget();
            ui.fullScreenAction->trigger();
            QTRY_VERIFY_NO_RETURN(v->isWindow() && v->isActiveWindow());
            key("Escape");
            QTRY_VERIFY_NO_RETURN(!v->isWindow());
            // openbox does not hand the keyboard back by itself; the user clicks the window, once
            // the window manager is done with the picture's own (clicked while openbox was still
            // taking it down, the window got the focus on the server but Qt was never told).
            QTRY_VERIFY_NO_RETURN(xwin::activeWindow() == w->winId());
            click(ui.statusLine);
            break;
        }
        }
        QTRY_COMPARE_NO_RETURN(QApplication::activeWindow(), static_cast<QWidget*>(w));
    }

    int storedStyle() const { return sys::ProfileFile(m_fx->iniPath()).readInteger("form", "style", -1); }

    static QString describe(const QWidget* widget)
    {
        if (!widget)
            return QStringLiteral("(none)");
        return QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    }

    static bool onToolBar(const MainWindow* w, const QWidget* widget)
    {
        return widget && qobject_cast<const QAbstractButton*>(widget) &&
               w->controls().toolBar->isAncestorOf(widget);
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
        const QPoint p = w->controls().moveUpButton->mapToGlobal(w->controls().moveUpButton->rect().center());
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
        QCOMPARE(w->controls().playlistBox->count(), 0);
    }

    // Wherever the focus is, Space only toggles play/pause: it neither presses a button (no
    // Open dialog, no stop and rewind) nor opens the playlist's list.
    void spaceOnlyTogglesWhereverTheFocusIs()
    {
        auto w = start({fixturePath("long200.mp4")});
        QTRY_VERIFY(w->player().isPlaying());
        QTRY_VERIFY(position(w.get()) > 0.2);
        ModalCloser dialog;
        QList<QWidget*> ring = tabRing();
        ring.prepend(nullptr); // the focus where it is after the ring: wherever Tab left it
        QVERIFY(ring.contains(w->controls().playlistBox));
        for (QWidget* widget : std::as_const(ring)) {
            if (widget)
                widget->setFocus(Qt::TabFocusReason);
            const QString at = describe(QApplication::focusWidget());
            key("space");
            settleKeys();
            QVERIFY2(!w->player().isPlaying(), qPrintable(at));
            QVERIFY2(!dialog.seen, qPrintable(at));
            QVERIFY2(!w->controls().playlistBox->view()->isVisible(), qPrintable(at));
            // Paused where it was, not stopped and rewound.
            QVERIFY2(position(w.get()) > 0.2, qPrintable(at));
            key("space");
            QTRY_VERIFY2(w->player().isPlaying(), qPrintable(at));
        }
    }

    // The focused playlist list ignores Space (and opens on Alt+Down, as the platform's does).
    void playlistListDoesNotPopUpOnSpace()
    {
        auto w = start({fixturePath("long200.mp4")});
        QTRY_VERIFY(w->player().isPlaying());
        w->controls().playlistBox->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->controls().playlistBox));
        key("space");
        settleKeys();
        QVERIFY(!w->player().isPlaying());
        QVERIFY(!w->controls().playlistBox->view()->isVisible());
        key("alt+Down");
        QTRY_VERIFY(w->controls().playlistBox->view()->isVisible());
        key("Escape");
        QTRY_VERIFY(!w->controls().playlistBox->view()->isVisible());
    }

    // The keys a list takes as a choice reach neither the style list nor the playlist unless the
    // user put the focus there: not at start, not after a dialog, a menu or full screen. The
    // seek bar has the focus and swallows them; the look, the stored style and the playlist's
    // selection stay.
    void listKeysChangeNothingUnlessTheUserChoseTheList_data()
    {
        QTest::addColumn<Before>("before");
        QTest::newRow("at start") << Before::Start;
        QTest::newRow("after the open dialog") << Before::OpenDialog;
        QTest::newRow("after the context menu") << Before::ContextMenu;
        QTest::newRow("after the capture mode menu") << Before::CaptureModeMenu;
        QTest::newRow("after full screen") << Before::FullScreen;
    }
    void listKeysChangeNothingUnlessTheUserChoseTheList()
    {
        QFETCH(Before, before);
        // A theme inside the list and the middle of three entries: every key would change one.
        WindowFixture::writeFile(m_fx->iniPath(), "[form]\r\nstyle=3\r\n[keikoku]\r\nOnOff=0\r\n");
        const QStringList entries = {fixturePath("long200.mp4"), fixturePath("clip720.mp4"),
                                     fixturePath("long200.mp4")};
        WindowFixture::writeFile(m_fx->listPath(), WindowFixture::listBytes(entries));
        auto w = start();
        const MainWindowControls& ui = w->controls();
        QTRY_VERIFY(w->player().isPlaying());
        ui.playlistBox->setCurrentIndex(1);
        const QString theme = w->themes().activeStyleName();
        QCOMPARE(theme, ThemeManager::styleNames().at(3));
        goThrough(w.get(), before);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui.seekSlider));
        for (const char* name : {"Down", "Down", "End", "Up", "Home", "Prior", "Next"})
            key(name);
        settleKeys();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui.seekSlider));
        QCOMPARE(w->themes().activeStyleName(), theme);
        QCOMPARE(ui.styleList->currentIndex(), 3);
        QCOMPARE(ui.playlistBox->currentIndex(), 1);
        QVERIFY(!ui.styleList->view()->isVisible() && !ui.playlistBox->view()->isVisible());
        QVERIFY(w->close());
        QCOMPARE(storedStyle(), 3);
    }

    // A list the user put the focus on, by Tab or a click, chooses with the keys as it should.
    void listChosenByTheUserTakesTheKeys_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("by Tab") << false;
        QTest::newRow("by a click") << true;
    }
    void listChosenByTheUserTakesTheKeys()
    {
        QFETCH(bool, byClick);
        auto w = start({fixturePath("clip720.mp4")});
        QComboBox* box = w->controls().styleList;
        if (byClick) {
            click(box);
            QTRY_VERIFY(box->view()->isVisible());
            key("Escape");
            QTRY_VERIFY(!box->view()->isVisible());
        } else {
            for (int i = 0; i < 10 && QApplication::focusWidget() != box; ++i) {
                key("Tab");
                settleKeys();
            }
        }
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        const QStringList names = ThemeManager::styleNames();
        key("Down");
        QTRY_COMPARE(w->themes().activeStyleName(), names.at(1));
        key("Down");
        QTRY_COMPARE(w->themes().activeStyleName(), names.at(2));
        key("End");
        QTRY_COMPARE(w->themes().activeStyleName(), names.last());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        QVERIFY(w->close());
        QCOMPARE(storedStyle(), int(names.size() - 1));
    }

    // A dial that has the focus still gets its keys, after the window's key handling.
    void keysReachFocusedDial()
    {
        auto w = start({fixturePath("clip720.mp4")});
        QTRY_VERIFY(w->player().isPlaying());
        w->pause();
        Knob* dial = w->controls().volumeDial;
        const QPoint face = dial->mapToGlobal(dial->rect().center() + QPoint(0, -12));
        xwin::xdotool({"mousemove", QString::number(face.x()), QString::number(face.y()), "click", "1"});
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dial));
        const int before = dial->Position();
        const double t = position(w.get());
        key("Right");
        QTRY_COMPARE(dial->Position(), before + 1);
        // The window stepped ten frames forward too (paused, so only the step moves it).
        QTRY_VERIFY2(position(w.get()) > t + 0.3, qPrintable(QString::number(position(w.get()) - t)));
        QVERIFY(!w->player().isPlaying());
    }

    // A left click on the full-screen picture toggles play/pause, as in the window.
    void leftClickOnFullScreenPictureToggles()
    {
        auto w = start({fixturePath("clip720.mp4")});
        QTRY_VERIFY(w->player().isPlaying());
        QWidget* v = w->player().videoWidget();
        w->controls().fullScreenAction->trigger();
        QTRY_VERIFY(v->isWindow() && v->isVisible());
        QTRY_COMPARE(xwin::outerRect(v), v->screen()->geometry());
        // Well outside where the panel lies in the window.
        const QPoint p = v->screen()->geometry().bottomRight() - QPoint(100, 100);
        QVERIFY(!w->controls().videoPanel->rect().contains(w->controls().videoPanel->mapFromGlobal(p)));
        for (const bool expected : {false, true}) {
            xwin::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
            QTRY_COMPARE(w->player().isPlaying(), expected);
        }
        key("Escape");
        QTRY_VERIFY(!v->isWindow());
    }
};

QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
