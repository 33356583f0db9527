#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace media {
class Player;
}
class Playlist;

namespace desktop {
class MediaControls;
}

namespace sys {
class ScreenSaverInhibitor;
}

// The desktop around the window: the screen saver is held off while a picture plays, and the
// desktop's media controls (MPRIS on the session bus) show the player and drive it. It follows
// the session's signals and the playlist's entries; what only the window can do (its commands,
// its dials, itself) it asks for with the requests below, each given after the bus has had its
// answer (a message box the window opens must not hold the caller's reply).
class DesktopBridge : public QObject
{
    Q_OBJECT
public:
    // The dials as the desktop counts them: volume 0..1, rate 1.0 normal.
    struct Dials
    {
        double volume = 0;
        double rate = 1;
    };

    DesktopBridge(media::Player& session, Playlist& playlist, std::function<Dials()> dials,
                  QObject* parent = nullptr);
    ~DesktopBridge() override;

    // Publishes the media controls with the state as it stands; false without a session bus.
    bool publish();
    // Gives the name up (the window closed: a take-over start waits for it).
    void unpublish();
    // The screen saver and the media controls' state, from the session, the list and the dials;
    // the bridge follows the first two itself, the window calls it when a dial moved.
    void update();

    desktop::MediaControls* mediaControls() const { return m_mediaControls.get(); }
    sys::ScreenSaverInhibitor* screenSaver() const { return m_screenSaver.get(); }

Q_SIGNALS:
    void raiseRequested();
    void quitRequested();
    void playRequested();
    void pauseRequested();
    void stopRequested();
    // The playlist's current entry changed (next, previous, or a seek past the end): play it.
    void entryRequested();
    // A file or address to append and play, as if dropped.
    void openRequested(const QString& path);
    void volumeRequested(double volume);
    void rateRequested(double rate);

private:
    void seekBy(qint64 offsetUs);
    void playNeighbourEntry(int step);

    media::Player& m_player;
    Playlist& m_playlist;
    std::function<Dials()> m_dials;
    // In this order: the media controls go first, then the inhibitor, whose release may wait for
    // the service's answer.
    std::unique_ptr<sys::ScreenSaverInhibitor> m_screenSaver;
    std::unique_ptr<desktop::MediaControls> m_mediaControls;
    int m_trackNumber = 0;
};
