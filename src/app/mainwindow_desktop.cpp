// The desktop around the window: the screen saver is held off while a picture plays, and the
// desktop's media controls (MPRIS on the session bus) show the player and drive it.
#include "app/mainwindow.h"

#include "desktop/mediacontrols.h"
#include "platform/system/screensaver.h"
#include "player/playersession.h"
#include "playlist/playlist.h"
#include "widgets/knob.h"

#include <QComboBox>
#include <QUrl>

#include <cmath>

namespace {

// The types the desktop entry (resources/kinovue.desktop) opens, from its MimeType line
// (src/app/CMakeLists.txt passes it with commas).
QStringList mimeTypes()
{
    return QString::fromLatin1(KINOVUE_MIME_TYPES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

constexpr double MicrosecondsPerSecond = 1e6;

} // namespace

void MainWindow::connectDesktop()
{
    m_screenSaver = std::make_unique<sys::ScreenSaverInhibitor>(QStringLiteral("Kinovue"),
                                                                QStringLiteral("動画の再生中"));
    desktop::Identity identity{QStringLiteral("Kinovue"),
                               QStringLiteral("kinovue"),
                               {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")},
                               mimeTypes()};
    m_mediaControls =
        std::make_unique<desktop::MediaControls>(QStringLiteral("kinovue"), std::move(identity));
    desktop::MediaControls* controls = m_mediaControls.get();
    controls->setPositionReader(
        [this] { return std::llround(m_session->position() * MicrosecondsPerSecond); });

    // Every connection has the media controls as its context, so releaseDesktop() ends them all.
    const auto update = [this] { updateDesktop(); };
    connect(m_session.get(), &PlayerSession::stateChanged, controls, update);
    connect(m_session.get(), &PlayerSession::seeked, controls, [this] {
        m_mediaControls->announceSeek(std::llround(m_session->position() * MicrosecondsPerSecond));
    });
    connect(ui.knbOnryo, &Knob::changed, controls, update);
    connect(ui.knbSokudo, &Knob::changed, controls, update);
    const QAbstractItemModel* entries = &m_playlist->model();
    connect(entries, &QAbstractItemModel::rowsInserted, controls, update);
    connect(entries, &QAbstractItemModel::rowsRemoved, controls, update);
    connect(entries, &QAbstractItemModel::modelReset, controls, update);

    // A closed window no longer answers to the name: a take-over start waits for it.
    connect(this, &MainWindow::closed, controls, [controls] { controls->unpublish(); });

    // Requests from the bus run after the bus has had its answer: a message box they open must
    // not hold the caller's reply.
    const auto on = [this, controls](auto request, auto handler) {
        connect(controls, request, this, handler, Qt::QueuedConnection);
    };
    using desktop::MediaControls;
    on(&MediaControls::raiseRequested, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    on(&MediaControls::quitRequested, [this] { close(); });
    on(&MediaControls::playPauseRequested, [this] {
        if (m_session->isPlaying())
            pause();
        else
            play();
    });
    on(&MediaControls::playRequested, [this] { play(); });
    on(&MediaControls::pauseRequested, [this] { pause(); });
    on(&MediaControls::stopRequested, [this] { stop(); });
    on(&MediaControls::nextRequested, [this] { playNeighbourEntry(1); });
    on(&MediaControls::previousRequested, [this] { playNeighbourEntry(-1); });
    on(&MediaControls::seekRequested, [this](qint64 us) { mediaSeek(us); });
    on(&MediaControls::positionRequested, [this](qint64 us) { m_session->seek(us / MicrosecondsPerSecond); });
    on(&MediaControls::openUriRequested, [this](const QString& uri) { mediaOpenUri(uri); });
    // The dials' own change handling applies the value to the file.
    on(&MediaControls::volumeRequested,
       [this](double volume) { ui.knbOnryo->setPosition(static_cast<int>(std::lround(volume * 100))); });
    on(&MediaControls::rateRequested,
       [this](double rate) { ui.knbSokudo->setPosition(static_cast<int>(std::lround(rate * 10))); });
}

void MainWindow::releaseDesktop()
{
    m_mediaControls.reset();
    m_screenSaver.reset();
}

bool MainWindow::publishMediaControls()
{
    if (!m_mediaControls)
        return false;
    updateDesktop();
    return m_mediaControls->publish();
}

void MainWindow::updateDesktop()
{
    if (!m_mediaControls || !m_screenSaver)
        return;
    // Sound alone never holds the screen on.
    m_screenSaver->setInhibited(m_session->isPlaying() && m_session->hasPicture());

    desktop::PlayerState state;
    state.status = m_session->isPlaying()  ? desktop::PlaybackStatus::Playing
                   : m_session->isPaused() ? desktop::PlaybackStatus::Paused
                                           : desktop::PlaybackStatus::Stopped;
    if (m_session->isOpen()) {
        // A file opened since the last one was cleared is a new track.
        if (m_mediaControls->state().path.isEmpty())
            ++m_trackNumber;
        state.trackNumber = m_trackNumber;
        state.path = m_session->path();
        state.lengthUs = std::llround(m_session->duration() * MicrosecondsPerSecond);
    }
    state.volume = ui.knbOnryo->Position() / 100.0;
    state.rate = ui.knbSokudo->Position() / 10.0;
    state.canPlay = m_session->hasVideo();
    state.canPause = m_session->hasVideo();
    state.canSeek = m_session->isOpen();
    state.canGoNext = m_playlist->count() > 0;
    state.canGoPrevious = state.canGoNext;
    m_mediaControls->setState(state);
}

void MainWindow::mediaSeek(qint64 offsetUs)
{
    if (!m_session->isOpen())
        return;
    const double target = m_session->position() + offsetUs / MicrosecondsPerSecond;
    // Past the end is the next file, as when the file ends; before the start is the start.
    if (target > m_session->duration()) {
        playNeighbourEntry(1);
        return;
    }
    m_session->seek(std::max(0.0, target));
}

void MainWindow::mediaOpenUri(const QString& uri)
{
    const QUrl url(uri);
    filesDropped({url.isLocalFile() ? url.toLocalFile() : uri});
}

void MainWindow::playNeighbourEntry(int step)
{
    if (m_playlist->count() == 0)
        return;
    // Wraps as the end of a file does: the first after the last, the last before the first.
    if (step > 0)
        m_playlist->advance();
    else
        m_playlist->retreat();
    entryChosen();
}
