#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The desktop's media controls: the player published on the session bus under the MPRIS names
// (org.mpris.MediaPlayer2.<name>, object /org/mpris/MediaPlayer2), so that panels, media keys and
// scripts can drive it. This object knows nothing of the player: it shows the state it is given
// (setState) and turns every request from the bus into a signal. Lives on the UI thread.
namespace desktop {

enum class PlaybackStatus
{
    Stopped,
    Paused,
    Playing
};

struct PlayerState
{
    PlaybackStatus status = PlaybackStatus::Stopped;
    // The current file: a new number for every file opened (it names the track on the bus);
    // an empty path when there is none.
    int trackNumber = 0;
    QString path;
    qint64 lengthUs = 0;
    // 0.0 .. 1.0
    double volume = 0.0;
    double rate = 1.0;
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    bool canGoNext = false;
    bool canGoPrevious = false;

    bool operator==(const PlayerState&) const = default;
};

// What the root interface says of the program.
struct Identity
{
    QString name;         // Identity
    QString desktopEntry; // the .desktop file's name without its extension
    QStringList uriSchemes;
    QStringList mimeTypes;
};

class MediaControls : public QObject
{
    Q_OBJECT
public:
    static constexpr double MinimumRate = 0.1;
    static constexpr double MaximumRate = 5.0;

    // `busName` completes org.mpris.MediaPlayer2.<busName>.
    MediaControls(QString busName, Identity identity, QObject* parent = nullptr);
    ~MediaControls() override;

    // Registers the object and asks for the name without waiting for the answer; an owner that
    // is still closing keeps it until it lets go, then it passes to this one. False without a
    // session bus (the program then runs without media controls).
    bool publish();
    // Gives the name and the object back.
    void unpublish();
    QString serviceName() const;

    // The state to show, read by the bus at once; the properties that changed are announced
    // (PropertiesChanged) once the event loop next runs, so that the steps of one command are
    // announced as one change.
    void setState(const PlayerState& state);
    const PlayerState& state() const { return m_state; }
    // Reads the position in microseconds when the bus asks for it (it is never announced).
    void setPositionReader(std::function<qint64()> reader) { m_positionReader = std::move(reader); }
    // The position jumped (a seek, a step): announced as Seeked.
    void announceSeek(qint64 positionUs);

    // The bus's view of the state: properties by their names on the bus.
    const Identity& identity() const { return m_identity; }
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 position() const;
    QDBusObjectPath trackId() const;

    // From the bus (property writes and method calls, checked against the state).
    void requestSeek(qint64 offsetUs);
    void requestPosition(const QDBusObjectPath& track, qint64 positionUs);
    void requestVolume(double volume);
    void requestRate(double rate);

Q_SIGNALS:
    void raiseRequested();
    void quitRequested();
    void playPauseRequested();
    void playRequested();
    void pauseRequested();
    void stopRequested();
    void nextRequested();
    void previousRequested();
    // A move by `offsetUs` from the current position.
    void seekRequested(qint64 offsetUs);
    // A move to `positionUs` within the current file.
    void positionRequested(qint64 positionUs);
    void openUriRequested(const QString& uri);
    // 0.0 .. 1.0
    void volumeRequested(double volume);
    // MinimumRate .. MaximumRate
    void rateRequested(double rate);
    // The Seeked signal of the player interface (relayed by its adaptor).
    void seeked(qint64 positionUs);

private:
    void announceChanges();

    QString m_busName;
    Identity m_identity;
    PlayerState m_state;
    PlayerState m_announced; // as the bus last heard it
    bool m_announcePending = false;
    std::function<qint64()> m_positionReader;
    bool m_published = false;
};

} // namespace desktop
