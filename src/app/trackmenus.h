#pragma once

#include <QObject>

namespace media {
class Player;
}
class QMenu;

// The context menu's choice of subtitle and audio tracks: fill() lists the tracks of the file the
// session plays in the two submenus, the current ones checked (the context menu calls it each time
// it opens); a pick selects the track in the session.
class TrackMenus : public QObject
{
    Q_OBJECT
public:
    // `subtitles` and `audio` stay owned by the context menu; their items are this object's.
    TrackMenus(media::Player& session, QMenu* subtitles, QMenu* audio, QObject* parent = nullptr);

    void fill();

private:
    media::Player& m_player;
    QMenu* m_subtitles;
    QMenu* m_audio;
};
