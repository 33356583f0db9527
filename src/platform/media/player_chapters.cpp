// The open file's chapters.
#include "platform/media/player.h"

namespace media {

void Player::forgetChapters()
{
    if (m_chapters.empty())
        return;
    m_chapters.clear();
    Q_EMIT chaptersChanged();
}

} // namespace media
