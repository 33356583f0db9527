#include "desktop/mediacontrols.h"

#include "desktop/mprisadaptors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The id of "no track" that the MPRIS names reserve.
const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

QDBusMessage busDaemonCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

} // namespace

MediaControls::MediaControls(QString busName, Identity identity, QObject* parent)
    : QObject(parent), m_busName(std::move(busName)), m_identity(std::move(identity))
{
    new RootAdaptor(this);
    new PlayerAdaptor(this);
}

MediaControls::~MediaControls()
{
    unpublish();
}

QString MediaControls::serviceName() const
{
    return QStringLiteral("org.mpris.MediaPlayer2.") + m_busName;
}

bool MediaControls::publish()
{
    if (m_published)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    // Flags 0: wait in the queue behind an owner (a closing instance), and let nobody take it
    // from this one. Not waited for: the window never stops for the bus.
    QDBusMessage request = busDaemonCall(QStringLiteral("RequestName"));
    request << serviceName() << 0u;
    bus.asyncCall(request);
    m_published = true;
    m_announced = m_state;
    return true;
}

void MediaControls::unpublish()
{
    if (!m_published)
        return;
    m_published = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage release = busDaemonCall(QStringLiteral("ReleaseName"));
    release << serviceName();
    bus.asyncCall(release);
    bus.unregisterObject(ObjectPath);
}

namespace {

QString statusName(PlaybackStatus status)
{
    switch (status) {
    case PlaybackStatus::Playing:
        return QStringLiteral("Playing");
    case PlaybackStatus::Paused:
        return QStringLiteral("Paused");
    case PlaybackStatus::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QDBusObjectPath trackIdOf(const PlayerState& state)
{
    if (state.path.isEmpty())
        return QDBusObjectPath(NoTrack);
    return QDBusObjectPath(QStringLiteral("/org/kinovue/Kinovue/Track/%1").arg(state.trackNumber));
}

QVariantMap metadataOf(const PlayerState& state)
{
    QVariantMap map{{QStringLiteral("mpris:trackid"), QVariant::fromValue(trackIdOf(state))}};
    if (state.path.isEmpty())
        return map;
    map.insert(QStringLiteral("mpris:length"), state.lengthUs);
    // The file's name without its folders (of an address, its last part).
    const QString title = state.path.section(QLatin1Char('/'), -1);
    map.insert(QStringLiteral("xesam:title"), title.isEmpty() ? state.path : title);
    const QUrl url =
        state.path.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(state.path) : QUrl(state.path);
    map.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
    return map;
}

// The player interface's announced properties, by their names on the bus.
QVariantMap playerProperties(const PlayerState& state)
{
    return {
        {QStringLiteral("PlaybackStatus"), statusName(state.status)},
        {QStringLiteral("Metadata"), metadataOf(state)},
        {QStringLiteral("Volume"), state.volume},
        {QStringLiteral("Rate"), state.rate},
        {QStringLiteral("CanPlay"), state.canPlay},
        {QStringLiteral("CanPause"), state.canPause},
        {QStringLiteral("CanSeek"), state.canSeek},
        {QStringLiteral("CanGoNext"), state.canGoNext},
        {QStringLiteral("CanGoPrevious"), state.canGoPrevious},
    };
}

} // namespace

QString MediaControls::playbackStatus() const
{
    return statusName(m_state.status);
}

QDBusObjectPath MediaControls::trackId() const
{
    return trackIdOf(m_state);
}

QVariantMap MediaControls::metadata() const
{
    return metadataOf(m_state);
}

qint64 MediaControls::position() const
{
    return m_positionReader ? m_positionReader() : 0;
}

void MediaControls::setState(const PlayerState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    // Announced once the command that changed it is done: opening the next file passes through
    // "stopped, no track" on its way, which is not worth showing on the desktop.
    if (!m_published || m_announcePending)
        return;
    m_announcePending = true;
    QMetaObject::invokeMethod(
        this, [this] { announceChanges(); }, Qt::QueuedConnection);
}

void MediaControls::announceChanges()
{
    m_announcePending = false;
    if (!m_published)
        return;
    const QVariantMap before = playerProperties(m_announced);
    const QVariantMap after = playerProperties(m_state);
    m_announced = m_state;
    QVariantMap changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void MediaControls::announceSeek(qint64 positionUs)
{
    if (m_published)
        Q_EMIT seeked(positionUs);
}

void MediaControls::requestSeek(qint64 offsetUs)
{
    if (m_state.canSeek)
        Q_EMIT seekRequested(offsetUs);
}

void MediaControls::requestPosition(const QDBusObjectPath& track, qint64 positionUs)
{
    // A position for a track that is no longer current, or outside it, is ignored.
    if (!m_state.canSeek || track != trackId() || positionUs < 0 || positionUs > m_state.lengthUs)
        return;
    Q_EMIT positionRequested(positionUs);
}

void MediaControls::requestVolume(double volume)
{
    if (std::isnan(volume))
        return;
    Q_EMIT volumeRequested(std::clamp(volume, 0.0, 1.0));
}

void MediaControls::requestRate(double rate)
{
    // A rate of 0 stands for a pause; one outside the range is not taken.
    if (rate == 0.0) {
        Q_EMIT pauseRequested();
        return;
    }
    if (!(rate >= MinimumRate && rate <= MaximumRate))
        return;
    Q_EMIT rateRequested(rate);
}

} // namespace desktop
