#pragma once

#include "platform/media/stills.h"

#include <QImage>
#include <QString>

namespace media {
class MediaProbe;
}

// A grab: one still frame of a file, with status lines and failure reports as the capture window
// shows them. Everything runs on the UI thread and returns when the grab has ended.
namespace capture {

// Where a grab's progress and picture go (the capture window or the preview).
class GrabHost
{
public:
    virtual ~GrabHost() = default;
    virtual void showStatus(const QString& text) = 0;
    virtual void setPicture(const QImage& image) = 0;
    // A probe the host keeps open on `path` between grabs; nullptr when every grab is to open
    // the file itself.
    virtual media::MediaProbe* keptProbe(const QString& path)
    {
        (void)path;
        return nullptr;
    }
};

// How a grab ended.
struct GrabOutcome
{
    enum class End
    {
        Picture, // the picture is in the host
        Failure, // the host's status line tells why
        Error    // no status line tells it: `errorText` is for the caller to report or drop
    };
    End end = End::Failure;
    QString errorText;

    bool grabbed() const { return end == End::Picture; }
};

GrabOutcome grab(GrabHost& host, const QString& path, media::StillMode mode, double seconds);

} // namespace capture
