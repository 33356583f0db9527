/*
 * Links the player and the playlist to the desktop in both directions. Outward, their signals run
 * update(), which builds a whole new state and hands it to the screen saver inhibitor and the
 * media controls. Inward, requests from the controls arrive through queued connections: seeks and
 * playlist steps are carried out here, the rest go on as signals for the owner to act on. Player
 * and playlist are held by reference, so both must outlive the bridge.
 */
#include "app/desktopbridge.h"

#include "desktop/mediacontrols.h"
#include "platform/system/screensaver.h"
#include "platform/media/player.h"
#include "playlist/playlist.h"

#include <QUrl>

#include <cmath>

namespace {

// The types the desktop entry (resources/kinovue.desktop) opens, from its MimeType line
// (src/app/CMakeLists.txt passes it with commas).
QStringList mimeTypes()
{
    // Empty parts are dropped, so a doubled or trailing comma adds no blank type:
    // "video/mp4,,audio/ogg," gives two entries.
    return QString::fromLatin1(KINOVUE_MIME_TYPES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

constexpr double MicrosecondsPerSecond = 1e6;

} // namespace

DesktopBridge::DesktopBridge(media::Player& session, Playlist& playlist, std::function<Dials()> dials,
                             QObject* parent)
    : QObject(parent), m_player(session), m_playlist(playlist), m_dials(std::move(dials)),
      m_screenSaver(std::make_unique<sys::ScreenSaverInhibitor>(QStringLiteral("Kinovue"),
                                                                QStringLiteral("動画の再生中")))
{
    desktop::Identity identity{QStringLiteral("Kinovue"),
                               QStringLiteral("kinovue"),
                               {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")},
                               mimeTypes()};
    m_mediaControls =
        std::make_unique<desktop::MediaControls>(QStringLiteral("kinovue"), std::move(identity));
    desktop::MediaControls* controls = m_mediaControls.get();
    // The position is read from the player on demand and is not part of the state update() sets,
    // so playback moving on needs no update.
    controls->setPositionReader(
        [this] { return std::llround(m_player.position() * MicrosecondsPerSecond); });

    connect(&m_player, &media::Player::stateChanged, this, &DesktopBridge::update);
    connect(&m_player, &media::Player::seeked, this, [this] {
        m_mediaControls->announceSeek(std::llround(m_player.position() * MicrosecondsPerSecond));
    });
    const QAbstractItemModel* entries = &m_playlist.model();
    // These three signals are the ones that can change the entry count, on which canGoNext and
    // canGoPrevious depend.
    connect(entries, &QAbstractItemModel::rowsInserted, this, &DesktopBridge::update);
    connect(entries, &QAbstractItemModel::rowsRemoved, this, &DesktopBridge::update);
    connect(entries, &QAbstractItemModel::modelReset, this, &DesktopBridge::update);

    // Requests from the bus run after the bus has had its answer.
    const auto on = [this, controls](auto request, auto handler) {
        // With this as the context object, a request still queued when the bridge is destroyed is
        // dropped and its handler never runs.
        connect(controls, request, this, handler, Qt::QueuedConnection);
    };
    using desktop::MediaControls;
    on(&MediaControls::raiseRequested, [this] { Q_EMIT raiseRequested(); });
    on(&MediaControls::quitRequested, [this] { Q_EMIT quitRequested(); });
    // The choice is made when the queued handler runs, so it follows the player's state at that
    // moment, not the one when the request came in.
    on(&MediaControls::playPauseRequested, [this] {
        if (m_player.isPlaying())
            Q_EMIT pauseRequested();
        else
            Q_EMIT playRequested();
    });
    on(&MediaControls::playRequested, [this] { Q_EMIT playRequested(); });
    on(&MediaControls::pauseRequested, [this] { Q_EMIT pauseRequested(); });
    on(&MediaControls::stopRequested, [this] { Q_EMIT stopRequested(); });
    on(&MediaControls::nextRequested, [this] { playNeighbourEntry(1); });
    on(&MediaControls::previousRequested, [this] { playNeighbourEntry(-1); });
    on(&MediaControls::seekRequested, [this](qint64 us) { seekBy(us); });
    on(&MediaControls::positionRequested, [this](qint64 us) { m_player.seek(us / MicrosecondsPerSecond); });
    on(&MediaControls::openUriRequested, [this](const QString& uri) {
        const QUrl url(uri);
        Q_EMIT openRequested(url.isLocalFile() ? url.toLocalFile() : uri);
    });
    on(&MediaControls::volumeRequested, [this](double volume) { Q_EMIT volumeRequested(volume); });
    on(&MediaControls::rateRequested, [this](double rate) { Q_EMIT rateRequested(rate); });
}

// Defined here because the header only forward-declares the two classes held by unique_ptr, and
// deleting them needs their full definitions.
DesktopBridge::~DesktopBridge() = default;

bool DesktopBridge::publish()
{
    update();
    return m_mediaControls->publish();
}

void DesktopBridge::unpublish()
{
    m_mediaControls->unpublish();
}

void DesktopBridge::update()
{
    // Sound alone never holds the screen on.
    m_screenSaver->setInhibited(m_player.isPlaying() && m_player.hasPicture());

    desktop::PlayerState state;
    state.status = m_player.isPlaying()  ? desktop::PlaybackStatus::Playing
                   : m_player.isPaused() ? desktop::PlaybackStatus::Paused
                                          : desktop::PlaybackStatus::Stopped;
    // With no file open, track number, path and length keep the defaults of the fresh state. The
    // empty path this leaves in the controls is what makes the next opened file count as new, so
    // the old state must be read before setState() replaces it.
    if (m_player.isOpen()) {
        // A file opened since the last one was cleared is a new track.
        if (m_mediaControls->state().path.isEmpty())
            ++m_trackNumber;
        state.trackNumber = m_trackNumber;
        state.path = m_player.path();
        state.lengthUs = std::llround(m_player.duration() * MicrosecondsPerSecond);
    }
    const Dials dials = m_dials ? m_dials() : Dials{};
    state.volume = dials.volume;
    state.rate = dials.rate;
    state.canPlay = m_player.state() != media::PlayerState::Closed;
    state.canPause = m_player.state() != media::PlayerState::Closed;
    state.canSeek = m_player.isOpen();
    // One entry is enough for both directions, since a step wraps around the list.
    state.canGoNext = m_playlist.count() > 0;
    state.canGoPrevious = state.canGoNext;
    m_mediaControls->setState(state);
}

void DesktopBridge::seekBy(qint64 offsetUs)
{
    if (!m_player.isOpen())
        return;
    // Dividing by a double keeps fractions of a second. At 50 s of a 60 s file, an offset of
    // 15000000 gives 65 and moves to the next entry, while -60000000 gives -10 and seeks to 0. A
    // target of exactly 60 is still a seek.
    const double target = m_player.position() + offsetUs / MicrosecondsPerSecond;
    // Past the end is the next file, as when the file ends; before the start is the start.
    if (target > m_player.duration()) {
        playNeighbourEntry(1);
        return;
    }
    m_player.seek(std::max(0.0, target));
}

void DesktopBridge::playNeighbourEntry(int step)
{
    if (m_playlist.count() == 0)
        return;
    // Wraps as the end of a file does: the first after the last, the last before the first.
    if (step > 0)
        m_playlist.advance();
    else
        m_playlist.retreat();
    // Emitted after the list has moved, so a receiver that asks for the current entry gets the new
    // one. An empty list returns earlier and emits nothing.
    Q_EMIT entryRequested();
}
