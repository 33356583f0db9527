#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

namespace sys {

// Keeps the desktop from blanking the screen or locking while asked to. Asks the session's
// org.freedesktop.ScreenSaver service first; where no such service answers (nobody owns the
// name, no session bus, or the call fails), suspends the X server's screen saver through the
// screen-saver extension of the application's X11 display instead. Without either it does nothing.
//
// Bus calls never block: Inhibit and UnInhibit are asynchronous, and a release asked for while
// Inhibit is still pending is made once its cookie arrives. Destroying the object releases what
// it holds, waiting for the bus's answer at most ReleaseTimeoutMs. A process that ends without it
// releases by losing its bus connection (the service) or its X connection (the extension).
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT
public:
    // `application` and `reason` are what the service is told (shown by some desktops).
    ScreenSaverInhibitor(QString application, QString reason, QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool on);
    bool isInhibited() const { return m_wanted; }

    // What holds the screen on right now.
    enum class Holder
    {
        Nobody,
        Service,
        X11
    };
    Holder holder() const;

    static constexpr int CallTimeoutMs = 5000;
    static constexpr int ReleaseTimeoutMs = 1000;

Q_SIGNALS:
    // The holder changed (the service's cookie arrived or was given back, the fallback went on
    // or off).
    void holderChanged();

private:
    void inhibitFinished(QDBusPendingCallWatcher* call);
    void release(bool waitForAnswer);
    void setX11Suspended(bool on);

    QString m_application;
    QString m_reason;
    bool m_wanted = false;
    QDBusPendingCallWatcher* m_pendingInhibit = nullptr; // a child while the call runs
    std::optional<uint> m_cookie;
    bool m_x11Suspended = false;
};

} // namespace sys
