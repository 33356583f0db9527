// Moving the sound and the subtitles against the picture.
#include "platform/media/filtergraph.h"
#include "platform/media/player.h"

namespace media {

void Player::setAudioDelay(int milliseconds)
{
    if (milliseconds == m_audioDelayMs)
        return;
    // Kept even with nothing open, when only the signal follows. Setting the same value again
    // reaches neither the graph nor the listeners.
    m_audioDelayMs = milliseconds;
    if (isOpen())
        m_graph->setAudioDelay(milliseconds);
    Q_EMIT delaysChanged();
}

void Player::setSubtitleDelay(int milliseconds)
{
    if (milliseconds == m_subtitleDelayMs)
        return;
    // Stored before the graph is told, so the value is kept without an open file too.
    m_subtitleDelayMs = milliseconds;
    if (isOpen())
        m_graph->setSubtitleDelay(milliseconds);
    Q_EMIT delaysChanged();
}

} // namespace media
