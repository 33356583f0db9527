// The frame on screen and the A–B repeat.
#include "platform/media/player.h"

namespace media {

double Player::frameRate() const
{
    return 0.0;
}

double Player::shownFrameTime() const
{
    return position();
}

void Player::setLoopStart(double seconds)
{
    m_loop.start = seconds;
    Q_EMIT loopRangeChanged();
}

void Player::setLoopEnd(double seconds)
{
    m_loop.end = seconds;
    Q_EMIT loopRangeChanged();
}

void Player::clearLoop()
{
    forgetLoop();
}

void Player::forgetLoop()
{
    if (!m_loop.hasStart() && !m_loop.hasEnd())
        return;
    m_loop = {};
    Q_EMIT loopRangeChanged();
}

} // namespace media
