#include "player/playersession.h"

#include "platform/media/devices.h"
#include "platform/media/filtergraph.h"
#include "platform/media/sources.h"
#include "platform/media/videorenderer.h"
#include "platform/media/videowindow.h"
#include "player/graphutil.h"
#include "player/subtitlefiles.h"

#include <QEvent>
#include <QWidget>

using namespace media;

namespace {
// The event type the graph posts for its queued events.
constexpr int GraphNotifyEvent = QEvent::User + 0x8001;
} // namespace

PlayerSession::PlayerSession(QObject* parent) : QObject(parent) {}

PlayerSession::~PlayerSession()
{
    close();
}

bool PlayerSession::open(const QString& path, QWidget* panel, bool keepAspect)
{
    clear();
    m_graph.reset();
    m_graph = FilterGraph::create();
    m_graph->setNotifyWindow(this, GraphNotifyEvent);
    m_path = path;
    m_open = false;
    m_playing = false;
    m_paused = false;
    m_hasPicture = false;

    m_videoRenderer.reset();
    m_videoRenderer = VideoRenderer::create(VideoRendererKind::Vmr7);
    m_graph->addFilter(m_videoRenderer, QStringLiteral("Video Mix Renderer"));
    // The window has its place before the file is rendered, so that the first frame is made at
    // the size it is painted at (not converted at the stream's size and scaled while painting).
    placeVideoWindow(m_videoRenderer->window(), panel);
    setKeepAspect(keepAspect);

    HResult hr = m_graph->renderFile(path);
    // A source that never answered (an address that accepts and stays silent, a pipe nobody
    // writes) would keep the reader waiting just as long on the same source: straight to the
    // failure instead of a second wait.
    if (failed(hr) && hr != VFW_E_TIMEOUT) {
        // Fallback: a reader that exposes the file's audio, into the default audio device.
        std::shared_ptr<Filter> reader = createAsfReader();
        m_graph->addFilter(reader, QStringLiteral("WM ASF Reader"));
        reader->load(path);
        FindDeviceFilter(m_audioRenderer, CLSID_AudioRendererCategory, DefaultAudioDeviceName);
        m_graph->addFilter(m_audioRenderer, DefaultAudioDeviceName);
        hr = ConnectFilterToFilter(m_graph, reader, m_audioRenderer);
    }
    if (failed(hr)) {
        Q_EMIT stateChanged();
        return false;
    }

    m_duration = m_graph->duration();
    m_open = true;
    // Subtitle files beside the file.
    if (m_videoRenderer->window())
        for (const QString& file : sidecarSubtitleFiles(path))
            m_graph->addSubtitleFile(file);
    m_hasPicture = !m_graph->videoSize().isEmpty();
    Q_EMIT stateChanged();
    return true;
}

// Tracks.
std::vector<TrackInfo> PlayerSession::tracks() const
{
    return m_open ? m_graph->tracks() : std::vector<TrackInfo>{};
}

bool PlayerSession::selectTrack(TrackKind kind, int index)
{
    return m_open && succeeded(m_graph->selectTrack(kind, index));
}

void PlayerSession::placeVideoWindow(VideoWindow* window, QWidget* panel)
{
    if (!window)
        return;
    window->putOwner(panel);
    window->putMessageDrain(panel);
    window->setWindowPosition(0, 0, panel->width(), panel->height());
}

void PlayerSession::clear()
{
    const bool wasOpen = m_open;
    m_open = false;
    m_playing = false;
    m_paused = false;
    m_hasPicture = false;
    if (wasOpen)
        Q_EMIT stateChanged();
    if (!m_graph)
        return;
    m_graph->stop();
    StopAndDisconnectGraph(m_graph);
    // Removing a filter changes the set, so ask again from the start after every removal.
    for (auto filters = m_graph->enumFilters(); !filters.empty(); filters = m_graph->enumFilters()) {
        if (failed(m_graph->removeFilter(filters.front())))
            break;
    }
}

void PlayerSession::close()
{
    clear();
    m_videoRenderer.reset();
    m_graph.reset();
}

bool PlayerSession::play()
{
    if (!hasVideo())
        return false;
    m_graph->run();
    m_playing = true;
    m_paused = false;
    Q_EMIT stateChanged();
    return true;
}

void PlayerSession::pause()
{
    if (!m_graph)
        return;
    m_graph->pause();
    m_playing = false;
    m_paused = true;
    Q_EMIT stateChanged();
}

void PlayerSession::stop()
{
    if (!m_graph)
        return;
    m_graph->stop();
    if (m_open)
        m_graph->setCurrentPosition(0);
    m_graph->stopWhenReady();
    m_playing = false;
    m_paused = false;
    Q_EMIT stateChanged();
}

double PlayerSession::position() const
{
    return m_open ? m_graph->currentPosition() : 0.0;
}

void PlayerSession::seek(double seconds)
{
    if (!m_open)
        return;
    m_graph->setCurrentPosition(seconds);
    Q_EMIT seeked();
}

QSize PlayerSession::videoSize() const
{
    return m_graph ? m_graph->videoSize() : QSize(0, 0);
}

void PlayerSession::setVolume(long volume)
{
    if (m_open)
        m_graph->setVolume(volume);
}

void PlayerSession::setRate(double rate)
{
    if (m_open)
        m_graph->setRate(rate);
}

void PlayerSession::setKeepAspect(bool keep)
{
    if (m_videoRenderer)
        m_videoRenderer->setLetterBox(keep);
}

void PlayerSession::setVideoRect(int width, int height)
{
    if (VideoWindow* window = videoWindow())
        window->setWindowPosition(0, 0, width, height);
}

bool PlayerSession::isFullScreen() const
{
    const VideoWindow* window = videoWindow();
    return window && window->fullScreenMode();
}

void PlayerSession::setFullScreen(bool on)
{
    if (VideoWindow* window = videoWindow())
        window->putFullScreenMode(on);
}

VideoWindow* PlayerSession::videoWindow() const
{
    return hasVideo() ? m_graph->videoWindow() : nullptr;
}

bool PlayerSession::event(QEvent* e)
{
    if (e->type() != static_cast<QEvent::Type>(GraphNotifyEvent))
        return QObject::event(e);
    takeGraphEvents();
    return true;
}

void PlayerSession::takeGraphEvents()
{
    // The graph is read afresh for every event: a handler of ended() may open the next file, and
    // the old graph's remaining events go with it.
    while (m_graph) {
        const std::optional<GraphEvent> event = m_graph->getEvent(0);
        if (!event)
            break;
        if (event->code == EC_COMPLETE)
            Q_EMIT ended();
    }
}
