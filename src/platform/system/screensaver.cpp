#include "platform/system/screensaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <utility>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace sys {

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

// The application's X11 display; nullptr on another platform (offscreen, Wayland) or without a
// GUI application.
Display* x11Display()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QString application, QString reason, QObject* parent)
    : QObject(parent), m_application(std::move(application)), m_reason(std::move(reason))
{}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    m_wanted = false;
    if (QDBusPendingCallWatcher* pending = std::exchange(m_pendingInhibit, nullptr)) {
        // Its cookie is needed to give it back: the call is bounded by CallTimeoutMs. The
        // watcher's own report of the answer is not wanted here.
        disconnect(pending, nullptr, this, nullptr);
        pending->waitForFinished();
        const QDBusPendingReply<uint> reply = *pending;
        if (reply.isValid())
            m_cookie = reply.value();
        delete pending;
    }
    release(true);
}

ScreenSaverInhibitor::Holder ScreenSaverInhibitor::holder() const
{
    if (m_cookie)
        return Holder::Service;
    return m_x11Suspended ? Holder::X11 : Holder::Nobody;
}

void ScreenSaverInhibitor::setInhibited(bool on)
{
    if (on == m_wanted)
        return;
    m_wanted = on;
    if (!on) {
        // A pending Inhibit is given back when it answers (inhibitFinished).
        release(false);
        return;
    }
    if (m_pendingInhibit || m_cookie || m_x11Suspended)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        setX11Suspended(true);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
    call << m_application << m_reason;
    m_pendingInhibit = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), this);
    connect(m_pendingInhibit, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* w) { inhibitFinished(w); });
}

void ScreenSaverInhibitor::inhibitFinished(QDBusPendingCallWatcher* call)
{
    if (call != m_pendingInhibit)
        return;
    m_pendingInhibit = nullptr;
    call->deleteLater();
    QDBusPendingReply<uint> reply = *call;
    if (reply.isValid()) {
        m_cookie = reply.value();
        if (!m_wanted)
            release(false);
        Q_EMIT holderChanged();
        return;
    }
    // No service (nobody owns the name) or it failed: the X server's own screen saver.
    if (m_wanted)
        setX11Suspended(true);
}

void ScreenSaverInhibitor::release(bool waitForAnswer)
{
    if (m_cookie) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_cookie.reset();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (waitForAnswer) {
            // On the way out: the message must leave before the connection closes.
            bus.call(call, QDBus::Block, ReleaseTimeoutMs);
        } else {
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
        }
        Q_EMIT holderChanged();
    }
    setX11Suspended(false);
}

void ScreenSaverInhibitor::setX11Suspended(bool on)
{
    if (on == m_x11Suspended)
        return;
    Display* display = x11Display();
    if (!display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return;
    XScreenSaverSuspend(display, on ? True : False);
    // Suspending only stops the time-out: a screen already blanked would stay so while the
    // picture plays.
    if (on)
        XResetScreenSaver(display);
    XFlush(display);
    m_x11Suspended = on;
    Q_EMIT holderChanged();
}

} // namespace sys
