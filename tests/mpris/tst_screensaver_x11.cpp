// Without a screen-saver service on the bus, the X server's own screen saver is held off
// through its extension while a picture plays, and a picture that starts playing wakes the
// screen. Runs on a display of its own (its time-out is shortened to 2 s), with the window on X11.
#include "windowtest.h"

#include "platform/system/screensaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcess>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

Display* display()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// The server's screen saver: its state and how long the display has been idle.
XScreenSaverInfo queryInfo()
{
    XScreenSaverInfo info{};
    XScreenSaverQueryInfo(display(), DefaultRootWindow(display()), &info);
    return info;
}

bool screenSaverOn()
{
    return queryInfo().state == ScreenSaverOn;
}

bool xset(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xset"), args) == 0;
}

} // namespace

class TestScreenSaverX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QVERIFY(bus);
        QVERIFY(!bus->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver")));
        int eventBase = 0;
        int errorBase = 0;
        QVERIFY(XScreenSaverQueryExtension(display(), &eventBase, &errorBase));
        // On after 2 s without input, blanking, no cycling.
        QVERIFY(xset({"s", "2", "0"}));
        QVERIFY(xset({"s", "blank"}));
    }

    void cleanupTestCase() { xset({"s", "off"}); }

    void heldOffWhileAPicturePlaysOnAfterAPause()
    {
        WindowFixture fx;
        // Waking the server: the screen saver is off when the window starts.
        XForceScreenSaver(display(), ScreenSaverReset);
        XFlush(display());
        auto w = fx.create({fixturePath("clip60.mp4")});
        QVERIFY(w->player().isPlaying());
        QTRY_COMPARE(w->screenSaver()->holder(), sys::ScreenSaverInhibitor::Holder::X11);

        // Well past the time-out with no input: the screen saver stays off.
        QTRY_VERIFY_WITH_TIMEOUT(queryInfo().idle > 4000, 15000);
        QVERIFY(w->player().isPlaying());
        QVERIFY(!screenSaverOn());

        w->pause();
        QCOMPARE(w->screenSaver()->holder(), sys::ScreenSaverInhibitor::Holder::Nobody);
        QTRY_VERIFY_WITH_TIMEOUT(screenSaverOn(), 10000);

        // Playing again brings the screen back.
        w->play();
        QTRY_COMPARE(w->screenSaver()->holder(), sys::ScreenSaverInhibitor::Holder::X11);
        QTRY_VERIFY(!screenSaverOn());
    }
};

QTEST_MAIN(TestScreenSaverX11)
#include "tst_screensaver_x11.moc"
