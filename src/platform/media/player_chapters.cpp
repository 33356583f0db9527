// The open file's chapters.
#include "platform/media/player.h"

#include "platform/media/chapters_p.h"
#include "platform/media/filtergraph.h"

namespace media {

namespace {

bool sameChapters(const std::vector<Chapter>& a, const std::vector<Chapter>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Chapter& x, const Chapter& y) {
        return x.start == y.start && x.end == y.end && x.title == y.title;
    });
}

} // namespace

void Player::readChapters()
{
    // Demuxers report no MP4 chapters (qtdemux 1.22 reads neither kind): they are read here.
    setChapters(tidyChapters(readFileChapters(m_path), m_duration));
    takeChapters();
}

void Player::takeChapters()
{
    // The table of a file that is no longer open may still be on its way.
    if (!m_graph || !isOpen())
        return;
    std::optional<std::vector<Chapter>> reported = m_graph->takeChapters();
    // A table without chapters leaves those read from the file.
    if (reported && !reported->empty())
        setChapters(tidyChapters(std::move(*reported), m_duration));
}

void Player::setChapters(std::vector<Chapter> chapters)
{
    if (sameChapters(chapters, m_chapters))
        return;
    m_chapters = std::move(chapters);
    Q_EMIT chaptersChanged();
}

void Player::forgetChapters()
{
    if (m_chapters.empty())
        return;
    m_chapters.clear();
    Q_EMIT chaptersChanged();
}

} // namespace media
