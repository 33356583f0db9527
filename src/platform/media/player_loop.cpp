// The frame on screen and the A–B repeat.
#include "platform/media/player.h"

#include "platform/media/filtergraph.h"

#include <cmath>

namespace media {

double Player::frameRate() const
{
    return isOpen() ? m_graph->frameRate() : 0.0;
}

double Player::firstFrameTime() const
{
    return isOpen() ? m_graph->firstFrameTime() : 0.0;
}

std::optional<qint64> Player::shownFrameNumber() const
{
    return isOpen() ? m_graph->shownFrameNumber() : std::nullopt;
}

double Player::shownFrameTime() const
{
    // A closed file, or a graph that has no shown frame time to give, falls back to the playback
    // position.
    if (isOpen())
        if (const std::optional<double> shown = m_graph->shownFrameTime())
            return *shown;
    return position();
}

void Player::setLoopStart(double seconds)
{
    // A NaN is dropped before it reaches m_loop, so the earlier mark stays and no signal goes out.
    if (std::isnan(seconds))
        return;
    m_loop.start = seconds;
    applyLoop(false);
}

void Player::setLoopEnd(double seconds)
{
    if (std::isnan(seconds))
        return;
    m_loop.end = seconds;
    applyLoop(true);
}

void Player::clearLoop()
{
    forgetLoop();
}

void Player::forgetLoop()
{
    // With neither mark set there is nothing to undo, and listeners are not told.
    if (!m_loop.hasStart() && !m_loop.hasEnd())
        return;
    m_loop = {};
    if (m_graph)
        m_graph->setLoop(m_loop);
    Q_EMIT loopRangeChanged();
}

void Player::applyLoop(bool endMoved)
{
    // With nothing open the mark still stays in m_loop and the signal still goes out. The graph's
    // flag is true only when the end was moved during playback.
    if (isOpen())
        m_graph->setLoop(m_loop, endMoved && isPlaying());
    Q_EMIT loopRangeChanged();
}

} // namespace media
