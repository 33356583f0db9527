/*
 * Drives one file at a time through a filter graph and a video renderer, and turns what the graph
 * queues into signals. open() builds both afresh and hands the graph the volume, rate and delays
 * kept here; transport calls do nothing unless isOpen(). The graph's notification reaches event(),
 * and takeGraphEvents() then collects cover art, chapters and the queued events. clear() empties
 * the graph but keeps it and the renderer, while close() releases both.
 */
#include "platform/media/player.h"

#include "platform/media/bitmap.h"
#include "platform/media/coverart_p.h"
#include "platform/media/errorkinds_p.h"
#include "platform/media/filtergraph.h"
#include "platform/media/subtitlefiles.h"
#include "platform/media/videorenderer.h"
#include "platform/media/videowindow.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

namespace media {

namespace {

// The event type the graph posts for its queued events.
constexpr int GraphNotifyEvent = QEvent::User + 0x8001;

void placeVideoWindow(VideoWindow* window, QWidget* panel)
{
    window->putOwner(panel);
    window->putMessageDrain(panel);
    window->setWindowPosition(0, 0, panel->width(), panel->height());
}

} // namespace

// A step of 0.0333333 from 0 gives a boundary of 1/30, about 0.00000003 above the target, so 1/30
// is returned. A target of 0.02 lies 0.0133 below the same boundary and stays as it is.
double frameStepTarget(double position, double step)
{
    const double target = position + step;
    constexpr double frameRate = 30.0;
    constexpr double tolerance = 1e-6;
    const double boundary = std::ceil(target * frameRate) / frameRate;
    if (boundary - target > 0 && boundary - target < tolerance)
        return boundary;
    return target;
}

Player::Player(QObject* parent) : QObject(parent) {}

Player::~Player()
{
    close();
}

bool Player::isOpen() const
{
    return m_state == PlayerState::Stopped || m_state == PlayerState::Paused ||
           m_state == PlayerState::Playing;
}

// The state is stored before the signal, so handlers read the new one. It is emitted even when the
// state is unchanged.
void Player::setState(PlayerState state)
{
    m_state = state;
    Q_EMIT stateChanged(state);
}

Result<void> Player::open(const QString& path, QWidget* panel, bool keepAspect)
{
    clear();
    m_graph.reset();
    m_videoRenderer.reset();
    m_graph = FilterGraph::create();
    m_graph->setNotifyWindow(this, GraphNotifyEvent);
    ++m_generation;
    m_path = path;
    m_duration = 0;
    // Assigned without setState(), so no signal announces Opening. isOpen() is false until Stopped
    // is set, which keeps size changes during rendering from being emitted.
    m_state = PlayerState::Opening;

    m_videoRenderer = VideoRenderer::create(VideoRendererKind::Vmr7);
    m_graph->addFilter(m_videoRenderer, QStringLiteral("Video Mix Renderer"));
    // The window has its place before the file is rendered, so that the first frame is made at
    // the size it is painted at (not converted at the stream's size and scaled while painting).
    placeVideoWindow(m_videoRenderer->window(), panel);
    m_framesPainted = 0;
    connect(m_videoRenderer->window(), &VideoWindow::framePainted, this, [this](quintptr frame) {
        // Repaints of the same frame carry the same identity and are not counted again.
        if (frame != m_lastPainted)
            ++m_framesPainted;
        m_lastPainted = frame;
    });
    connect(m_videoRenderer->window(), &VideoWindow::displaySizeChanged, this, [this] {
        if (isOpen())
            Q_EMIT videoSizeChanged(videoSize());
    });
    // Has to follow the renderer's creation, as setKeepAspect() does nothing without one.
    setKeepAspect(keepAspect);

    if (const HResult hr = m_graph->renderFile(path); failed(hr)) {
        setState(PlayerState::Empty);
        return failure(errorKindFor(hr));
    }
    m_duration = m_graph->duration();
    for (const QString& file : sidecarSubtitleFiles(path))
        m_graph->addSubtitleFile(file);
    // These may have been set while no file was open, when the setters shown here only store them;
    // a new graph has to be given them.
    m_graph->setVolume(m_volume);
    m_graph->setRate(m_rate);
    m_graph->setAudioDelay(m_audioDelayMs);
    m_graph->setSubtitleDelay(m_subtitleDelayMs);
    setState(PlayerState::Stopped);
    readChapters();
    return {};
}

// The path, volume, rate and delays survive. The cover's signal goes out before the state changes,
// so its handlers can still see isOpen() as true while duration() is already 0.
void Player::clear()
{
    if (!m_graph)
        return;
    m_graph->clear();
    m_duration = 0;
    setCoverArt({});
    forgetLoop();
    forgetChapters();
    if (m_state != PlayerState::Empty)
        setState(PlayerState::Empty);
}

// Closed is set without a signal: listeners hear at most the Empty that clear() emits. The
// destructor takes the same path.
void Player::close()
{
    clear();
    m_videoRenderer.reset();
    m_graph.reset();
    m_state = PlayerState::Closed;
}

bool Player::play()
{
    if (!isOpen())
        return false;
    m_graph->run();
    setState(PlayerState::Playing);
    return true;
}

void Player::pause()
{
    if (!isOpen())
        return;
    m_graph->pause();
    setState(PlayerState::Paused);
}

void Player::stop()
{
    if (!isOpen())
        return;
    m_graph->stop();
    // Goes to the graph directly, so that a stop does not emit seeked().
    m_graph->seek(0);
    setState(PlayerState::Stopped);
}

double Player::duration() const
{
    return isOpen() ? m_duration : 0.0;
}

double Player::position() const
{
    return isOpen() ? m_graph->currentPosition() : 0.0;
}

void Player::seek(double seconds)
{
    if (!isOpen())
        return;
    m_graph->seek(seconds);
    Q_EMIT seeked();
}

void Player::step(double seconds)
{
    if (isOpen())
        seek(frameStepTarget(position(), seconds));
}

QSize Player::videoSize() const
{
    // Asks for a graph rather than isOpen(), so the size can also be read during Opening.
    return m_graph ? m_graph->videoSize() : QSize(0, 0);
}

bool Player::hasPicture() const
{
    // Asked of the renderer each time: its stream's size may be known only a little after open.
    return isOpen() && !videoSize().isEmpty();
}

void Player::setVolume(long volume)
{
    // Out of range values are pulled in, not refused: 500 becomes 0 and -20000 becomes -10000.
    m_volume = std::clamp(volume, -10000L, 0L);
    if (isOpen())
        m_graph->setVolume(m_volume);
}

void Player::setRate(double rate)
{
    // The negated comparison also refuses NaN, and isfinite() refuses infinity; the previous rate
    // then stays.
    if (!(rate > 0) || !std::isfinite(rate))
        return;
    m_rate = rate;
    if (isOpen())
        m_graph->setRate(rate);
}

void Player::setKeepAspect(bool keep)
{
    // The choice is not stored here: without a renderer it is dropped, and each open() brings its
    // own.
    if (m_videoRenderer)
        m_videoRenderer->setLetterBox(keep);
}

void Player::setVideoRect(int width, int height)
{
    if (VideoWindow* window = m_videoRenderer ? m_videoRenderer->window() : nullptr)
        window->setWindowPosition(0, 0, width, height);
}

bool Player::isFullScreen() const
{
    const VideoWindow* window = m_videoRenderer ? m_videoRenderer->window() : nullptr;
    return window && window->fullScreenMode();
}

void Player::setFullScreen(bool on)
{
    if (VideoWindow* window = m_videoRenderer ? m_videoRenderer->window() : nullptr)
        window->putFullScreenMode(on);
}

QWidget* Player::videoWidget() const
{
    return m_videoRenderer ? m_videoRenderer->window() : nullptr;
}

QRect Player::pictureRect() const
{
    const VideoWindow* window = m_videoRenderer ? m_videoRenderer->window() : nullptr;
    return window ? window->pictureRect() : QRect();
}

std::vector<TrackInfo> Player::tracks() const
{
    return isOpen() ? m_graph->tracks() : std::vector<TrackInfo>{};
}

bool Player::selectTrack(TrackKind kind, int index)
{
    return isOpen() && succeeded(m_graph->selectTrack(kind, index));
}

Player::PaceCounts Player::paceCounts() const
{
    return {m_framesPainted, m_graph ? m_graph->framesDroppedLate() : 0};
}

FrameCacheStats Player::frameCacheStats() const
{
    return m_videoRenderer ? m_videoRenderer->frameCacheStats() : FrameCacheStats{};
}

void Player::setCoverArt(const QImage& image)
{
    // Going from no cover to no cover is silent, so clearing a file without one emits nothing.
    if (image.isNull() && m_coverArt.isNull())
        return;
    m_coverArt = image;
    if (VideoWindow* window = m_videoRenderer ? m_videoRenderer->window() : nullptr)
        window->setStill(image);
    Q_EMIT coverArtChanged();
}

QImage Player::currentImage() const
{
    if (!m_graph)
        return {};
    long size = 0;
    // The first call only asks for the size; a result no larger than the header has no pixels to
    // convert.
    if (failed(m_graph->getCurrentImage(&size, nullptr)) || size <= DibHeaderSize)
        return {};
    QByteArray dib(qsizetype(size), Qt::Uninitialized);
    if (failed(m_graph->getCurrentImage(&size, reinterpret_cast<unsigned char*>(dib.data()))))
        return {};
    return dibToImage(dib);
}

bool Player::event(QEvent* e)
{
    // Everything else must reach QObject, which handles queued slot calls and deferred deletion
    // there.
    if (e->type() != static_cast<QEvent::Type>(GraphNotifyEvent))
        return QObject::event(e);
    takeGraphEvents();
    return true;
}

void Player::takeGraphEvents()
{
    // The tags of a file that is no longer open may still be on their way.
    if (m_graph && isOpen())
        if (const std::optional<QByteArray> cover = m_graph->takeCoverArt())
            setCoverArt(decodeCoverArt(*cover));
    takeChapters();
    // The graph is read afresh for every event: a handler of ended() or errorOccurred() may open
    // the next file, and the old graph's remaining events go with it.
    while (m_graph) {
        const std::optional<GraphEvent> event = m_graph->getEvent(0);
        if (!event)
            break;
        // Events taken while no file is open are dropped. The state is still the one before the
        // end when ended() is emitted; changing it is left to the handler.
        if (event->code == EC_COMPLETE && isOpen()) {
            Q_EMIT ended();
        } else if (event->code == EC_ERRORABORT && isOpen()) {
            const auto code = HResult(event->param);
            // The graph has already moved to a new sound output and plays on.
            if (code == VFW_E_NO_AUDIO_HARDWARE)
                continue;
            // Holding the failed graph keeps its address from being reused, so the comparison
            // below reliably tells whether a handler opened another file.
            const std::shared_ptr<FilterGraph> failedGraph = m_graph;
            // Cleared before the signal, so the handler finds the player Empty and may call open()
            // itself. If it does not, the loop drains the remaining events without reporting them,
            // since isOpen() is now false.
            clear();
            Q_EMIT errorOccurred(Error{errorKindFor(code), {}});
            if (m_graph != failedGraph)
                break;
        }
    }
}

} // namespace media
