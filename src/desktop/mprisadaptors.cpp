/*
 * Exposes a MediaControls object on the bus through two adaptors, one for the program and one for
 * the player. Property reads come from the identity and state held there; writes and method calls
 * go back as its signals, some after a check in its request methods. The adaptors keep no playback
 * state of their own.
 */
#include "desktop/mprisadaptors.h"

#include "desktop/mediacontrols.h"

namespace desktop {

// Being a child of the controls object is what lets Qt export the adaptor with it, and also ties
// their lifetimes.
RootAdaptor::RootAdaptor(MediaControls* controls) : QDBusAbstractAdaptor(controls), m_controls(controls) {}

QString RootAdaptor::identity() const
{
    return m_controls->identity().name;
}

QString RootAdaptor::desktopEntry() const
{
    return m_controls->identity().desktopEntry;
}

QStringList RootAdaptor::supportedUriSchemes() const
{
    return m_controls->identity().uriSchemes;
}

QStringList RootAdaptor::supportedMimeTypes() const
{
    return m_controls->identity().mimeTypes;
}

void RootAdaptor::Raise()
{
    Q_EMIT m_controls->raiseRequested();
}

void RootAdaptor::Quit()
{
    Q_EMIT m_controls->quitRequested();
}

PlayerAdaptor::PlayerAdaptor(MediaControls* controls) : QDBusAbstractAdaptor(controls), m_controls(controls)
{
    // Relays the controls' signal as the adaptor's own, since only adaptor signals are exported.
    connect(controls, &MediaControls::seeked, this, [this](qint64 us) { Q_EMIT Seeked(us); });
}

QString PlayerAdaptor::playbackStatus() const
{
    return m_controls->playbackStatus();
}

double PlayerAdaptor::rate() const
{
    return m_controls->state().rate;
}

void PlayerAdaptor::setRate(double rate)
{
    // Stores nothing: rate() shows the new value only after setState brings it. A write of 0
    // becomes a pause request, and 6.0 is dropped as out of range.
    m_controls->requestRate(rate);
}

double PlayerAdaptor::minimumRate() const
{
    return MediaControls::MinimumRate;
}

double PlayerAdaptor::maximumRate() const
{
    return MediaControls::MaximumRate;
}

QVariantMap PlayerAdaptor::metadata() const
{
    return m_controls->metadata();
}

double PlayerAdaptor::volume() const
{
    return m_controls->state().volume;
}

void PlayerAdaptor::setVolume(double volume)
{
    // Limited before it is passed on, so 1.5 arrives as 1.0; NaN is dropped.
    m_controls->requestVolume(volume);
}

qlonglong PlayerAdaptor::position() const
{
    // Asked afresh at each read, and 0 while no position reader is set.
    return m_controls->position();
}

bool PlayerAdaptor::canGoNext() const
{
    return m_controls->state().canGoNext;
}

bool PlayerAdaptor::canGoPrevious() const
{
    return m_controls->state().canGoPrevious;
}

bool PlayerAdaptor::canPlay() const
{
    return m_controls->state().canPlay;
}

bool PlayerAdaptor::canPause() const
{
    return m_controls->state().canPause;
}

bool PlayerAdaptor::canSeek() const
{
    return m_controls->state().canSeek;
}

void PlayerAdaptor::Next()
{
    Q_EMIT m_controls->nextRequested();
}

void PlayerAdaptor::Previous()
{
    Q_EMIT m_controls->previousRequested();
}

void PlayerAdaptor::Pause()
{
    Q_EMIT m_controls->pauseRequested();
}

void PlayerAdaptor::PlayPause()
{
    Q_EMIT m_controls->playPauseRequested();
}

void PlayerAdaptor::Stop()
{
    Q_EMIT m_controls->stopRequested();
}

void PlayerAdaptor::Play()
{
    Q_EMIT m_controls->playRequested();
}

void PlayerAdaptor::Seek(qlonglong Offset)
{
    m_controls->requestSeek(Offset);
}

void PlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    // The track id guards against a late call moving a file opened since.
    m_controls->requestPosition(TrackId, Position);
}

void PlayerAdaptor::OpenUri(const QString& Uri)
{
    if (!Uri.isEmpty())
        Q_EMIT m_controls->openUriRequested(Uri);
}

} // namespace desktop
