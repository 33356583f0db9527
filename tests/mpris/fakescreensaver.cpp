// A stand-in for the desktop's org.freedesktop.ScreenSaver service on the session bus, for the
// tests: it hands out cookies and records every call, who made it, and when a caller that still
// holds a cookie leaves the bus. The record is printed line by line on stdout as it grows
// ("ready" first, once the name is ours) and answered by Calls(). With --never-answer, Inhibit
// is recorded but never answered (a service that hangs); its cookie is then shown as "-".
//   inhibit <cookie> <caller> <application>
//   uninhibit <cookie> <caller> <known|unknown>
//   gone <caller>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QMap>
#include <QStringList>

#include <cstdio>

class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(bool answer) : m_answer(answer)
    {
        m_watcher.setConnection(QDBusConnection::sessionBus());
        m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& caller) {
            m_watcher.removeWatchedService(caller);
            record(QStringLiteral("gone %1").arg(caller));
        });
    }

    void record(const QString& line)
    {
        m_calls << line;
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason)
    {
        Q_UNUSED(reason);
        m_watcher.addWatchedService(message().service());
        if (!m_answer) {
            setDelayedReply(true);
            record(QStringLiteral("inhibit - %1 %2").arg(message().service(), application));
            return 0;
        }
        const uint cookie = ++m_lastCookie;
        m_holders.insert(cookie, message().service());
        record(QStringLiteral("inhibit %1 %2 %3").arg(cookie).arg(message().service(), application));
        return cookie;
    }

    void UnInhibit(uint cookie)
    {
        const bool known = m_holders.value(cookie) == message().service();
        if (known)
            m_holders.remove(cookie);
        record(QStringLiteral("uninhibit %1 %2 %3")
                   .arg(cookie)
                   .arg(message().service(), known ? QStringLiteral("known") : QStringLiteral("unknown")));
    }

    QStringList Calls() const { return m_calls; }

private:
    QDBusServiceWatcher m_watcher;
    QMap<uint, QString> m_holders;
    QStringList m_calls;
    uint m_lastCookie = 0;
    bool m_answer;
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeScreenSaver service(!app.arguments().contains(QStringLiteral("--never-answer")));
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
        std::fprintf(stderr, "fakescreensaver: cannot take the name: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    service.record(QStringLiteral("ready"));
    return app.exec();
}

#include "fakescreensaver.moc"
