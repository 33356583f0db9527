/*
 * Rebuilds the subtitle and audio submenus from the player's tracks and turns a pick into a
 * selection. One loop serves both menus: it empties the menu, adds a checkable item for each track
 * of the kind and connects it. An item holds only its kind and index, so it fits the track list it
 * was made from and no later one. The choice itself is kept in the player, which the check marks
 * are read from.
 */
#include "app/trackmenus.h"

#include "platform/media/player.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

using namespace media;

namespace {

// "2: ja (Japanese)": the track's number among its kind, then its language and title as tagged;
// a subtitle file by its name.
QString trackCaption(const TrackInfo& track, int number)
{
    if (!track.file.isEmpty())
        return QFileInfo(track.file).fileName();
    QString caption = QString::number(number);
    if (!track.language.isEmpty())
        caption += QStringLiteral(": ") + track.language;
    // Language and title give "2: ja (Title)", a title alone "2: (Title)", and neither just "2".
    if (!track.title.isEmpty())
        caption += (track.language.isEmpty() ? QStringLiteral(": ") : QStringLiteral(" ")) +
                   QStringLiteral("(%1)").arg(track.title);
    return caption;
}

} // namespace

TrackMenus::TrackMenus(media::Player& session, QMenu* subtitles, QMenu* audio, QObject* parent)
    : QObject(parent), m_player(session), m_subtitles(subtitles), m_audio(audio)
{}

void TrackMenus::fill()
{
    const std::vector<TrackInfo> tracks = m_player.tracks();
    const struct
    {
        QMenu* menu;
        TrackKind kind;
        const char* itemName;
    } menus[] = {{m_subtitles, TrackKind::Subtitle, "pmSubtitle"}, {m_audio, TrackKind::Audio, "pmAudio"}};
    for (const auto& m : menus) {
        m.menu->clear();
        // The group of the previous opening goes with its items.
        qDeleteAll(m.menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
        auto* group = new QActionGroup(m.menu);
        bool anySelected = false;
        // Counts within one kind, as selectTrack is given it: for a subtitle track followed by two
        // audio tracks, the audio items get 0 and 1 and are captioned 1 and 2.
        int index = 0;
        for (const TrackInfo& track : tracks) {
            if (track.kind != m.kind)
                continue;
            QAction* a = m.menu->addAction(trackCaption(track, index + 1));
            a->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(m.itemName)).arg(index + 1));
            a->setCheckable(true);
            a->setChecked(track.selected);
            a->setActionGroup(group);
            anySelected |= track.selected;
            const TrackKind kind = m.kind;
            connect(a, &QAction::triggered, this,
                    [this, kind, index] { m_player.selectTrack(kind, index); });
            ++index;
        }
        if (m.kind == TrackKind::Subtitle) {
            QAction* none = m.menu->addAction(QStringLiteral("なし"));
            none->setObjectName(QStringLiteral("pmSubtitleNone"));
            none->setCheckable(true);
            none->setChecked(!anySelected);
            none->setActionGroup(group);
            connect(none, &QAction::triggered, this,
                    [this] { m_player.selectTrack(TrackKind::Subtitle, -1); });
            // Open files keep this menu enabled even without subtitle tracks, as the item for none
            // is there; the audio menu needs at least one track.
            m.menu->setEnabled(m_player.state() != media::PlayerState::Closed);
        } else {
            m.menu->setEnabled(index > 0);
        }
    }
}
