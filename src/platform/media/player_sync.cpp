// Moving the sound and the subtitles against the picture.
#include "platform/media/player.h"

namespace media {

void Player::setAudioDelay(int milliseconds)
{
    if (milliseconds == m_audioDelayMs)
        return;
    m_audioDelayMs = milliseconds;
    Q_EMIT delaysChanged();
}

void Player::setSubtitleDelay(int milliseconds)
{
    if (milliseconds == m_subtitleDelayMs)
        return;
    m_subtitleDelayMs = milliseconds;
    Q_EMIT delaysChanged();
}

} // namespace media
