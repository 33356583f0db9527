#pragma once

// A client of the player's media controls on a bus connection of its own, so that every call
// and signal goes through the bus daemon also when the player runs in the test's process.
// Calls wait by running the event loop, so an in-process player answers meanwhile.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QTest>
#include <QVariantMap>

class MprisClient : public QObject
{
    Q_OBJECT
public:
    static inline const QString Service = QStringLiteral("org.mpris.MediaPlayer2.kinovue");
    static inline const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString Root = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");

    MprisClient()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-client")))
    {
        m_bus.connect(Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        m_bus.connect(Service, Path, Player, QStringLiteral("Seeked"), this, SLOT(seekedTo(qlonglong)));
    }
    ~MprisClient() override
    {
        // The subscriptions go first, while this receiver is whole: closing a connection that
        // still delivers to a receiver being destroyed crashed in QtDBus's own thread (Qt 6.4).
        m_bus.disconnect(Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                         QStringLiteral("PropertiesChanged"), this,
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        m_bus.disconnect(Service, Path, Player, QStringLiteral("Seeked"), this, SLOT(seekedTo(qlonglong)));
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client"));
    }

    QDBusConnection& bus() { return m_bus; }

    // The process id of the name's owner; 0 when nobody owns it.
    uint ownerPid()
    {
        const QDBusMessage reply = callOn(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {Service});
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toUInt() : 0;
    }

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {})
    {
        return callOn(Service, Path, interface, method, args);
    }

    // A property's value; maps (Metadata) as QVariantMap, object paths as QDBusObjectPath.
    QVariant get(const QString& interface, const QString& name)
    {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        return plain(reply.arguments().value(0).value<QDBusVariant>().variant());
    }

    QDBusMessage set(const QString& name, const QVariant& value)
    {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {Player, name, QVariant::fromValue(QDBusVariant(value))});
    }

    // Every PropertiesChanged of the player interface so far, its values made plain.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

    // The last announced value of a property (invalid when never announced).
    QVariant lastChange(const QString& name) const
    {
        for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
            if (it->contains(name))
                return it->value(name);
        }
        return {};
    }
    bool announced(const QString& name) const
    {
        return std::any_of(changes.cbegin(), changes.cend(),
                           [&](const QVariantMap& m) { return m.contains(name); });
    }

    static QVariant plain(const QVariant& v)
    {
        if (v.userType() != qMetaTypeId<QDBusArgument>())
            return v;
        const auto arg = v.value<QDBusArgument>();
        if (arg.currentSignature() == QLatin1String("a{sv}")) {
            QVariantMap map = qdbus_cast<QVariantMap>(arg);
            for (auto it = map.begin(); it != map.end(); ++it)
                it.value() = plain(it.value());
            return map;
        }
        if (arg.currentSignature() == QLatin1String("as"))
            return qdbus_cast<QStringList>(arg);
        return v;
    }

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface != Player)
            return;
        QVariantMap map = changed;
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plain(it.value());
        changes << map;
    }
    void seekedTo(qlonglong position) { seeks << position; }

private:
    QDBusMessage callOn(const QString& service, const QString& path, const QString& interface,
                        const QString& method, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(args);
        QDBusPendingCall pending = m_bus.asyncCall(message, 10000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 15000))
            qWarning("%s: no answer", qPrintable(method));
        return pending.reply();
    }

    QDBusConnection m_bus;
};
