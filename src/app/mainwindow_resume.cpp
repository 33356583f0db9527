// Resume: where a file was left, with its tracks and delays, taken up when it opens again.
#include "app/mainwindow.h"

#include "platform/media/player.h"
#include "settings/resumestore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

using namespace media;

namespace {

// A file left this close to its end counts as played through: it starts at its beginning again.
constexpr double EndMargin = 1.0;

// The index of the selected track among those of `kind`; for subtitles -1 when none shows.
int selectedTrack(const std::vector<TrackInfo>& tracks, TrackKind kind)
{
    int index = 0;
    for (const TrackInfo& track : tracks) {
        if (track.kind != kind)
            continue;
        if (track.selected)
            return index;
        ++index;
    }
    return -1;
}

} // namespace

QString MainWindow::resumePath() const
{
    return QDir(m_appDir).filePath(QStringLiteral("kinovueRESUME.txt"));
}

void MainWindow::rememberLeftFile()
{
    if (!m_settings.resume || !m_player->isOpen())
        return;
    const QString path = m_player->path();
    const double duration = m_player->duration();
    const double position = m_player->shownFrameTime();
    if (duration > 0 && position > 0 && position < duration - EndMargin) {
        const std::vector<TrackInfo> tracks = m_player->tracks();
        ResumePoint point;
        point.position = position;
        point.audioTrack = selectedTrack(tracks, TrackKind::Audio);
        point.subtitleTrack = selectedTrack(tracks, TrackKind::Subtitle);
        point.audioDelayMs = m_player->audioDelay();
        point.subtitleDelayMs = m_player->subtitleDelay();
        m_resume->remember(path, point);
    } else {
        m_resume->forget(path);
    }
    // The store is a convenience: a failed write costs the points, never the close or the file
    // change the user asked for, so it is not put before them in a message box.
    if (const sys::FileResult<void> saved = m_resume->save(); !saved)
        qWarning().noquote() << "resume points not saved:" << saved.error().reason;
}

bool MainWindow::resumeOpenedFile()
{
    const std::optional<ResumePoint> point =
        m_settings.resume ? m_resume->find(m_player->path()) : std::nullopt;
    // Without a kept point the file starts as any file does: the last file's delays do not hold
    // for it.
    m_player->setAudioDelay(point ? point->audioDelayMs : 0);
    m_player->setSubtitleDelay(point ? point->subtitleDelayMs : 0);
    if (!point)
        return false;
    if (point->audioTrack >= 0)
        m_player->selectTrack(TrackKind::Audio, point->audioTrack);
    if (point->subtitleTrack >= -1)
        m_player->selectTrack(TrackKind::Subtitle, point->subtitleTrack);
    if (point->position <= 0 || point->position >= m_player->duration())
        return false;
    m_userSeeking = 1;
    m_player->seek(point->position);
    m_userSeeking = 0;
    return true;
}
