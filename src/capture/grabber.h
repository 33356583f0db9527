#pragma once

#include "platform/media/hresult.h"
#include "platform/media/videorenderer.h"

#include <QImage>
#include <QString>

namespace media {
class MediaDet;
}

// The two grab strategies: one still frame of a file at a time, by a renderer in a private
// filter graph or by a media detector, with status lines and failure reports as the capture
// window shows them. Everything runs on the UI thread and returns when the grab has ended.
namespace capture {

// Where a grab's progress and picture go (the capture window or the preview).
class GrabHost
{
public:
    virtual ~GrabHost() = default;
    virtual void showStatus(const QString& text) = 0;
    virtual void setPicture(const QImage& image) = 0;
    // A detector the host keeps open on `path` between grabs, with the result of opening it;
    // nullptr when every grab is to open the file itself.
    virtual media::MediaDet* keptDetector(const QString& path, media::HResult& openResult)
    {
        (void)path;
        (void)openResult;
        return nullptr;
    }
};

// The first status line of a renderer grab, and the name the renderer enters the graph under.
QString firstStatusText(media::VideoRendererKind kind);
QString rendererFilterName(media::VideoRendererKind kind);

// True when a picture was put into the host. Errors other than the designed failures (out of
// memory, a DIB the bitmap reader refuses) propagate to the caller after everything is released.
bool captureByRenderer(GrabHost& host, const QString& path, media::VideoRendererKind kind, double seconds);
// True when a picture was put into the host; every error ends as a failure report.
bool captureByMediaDet(GrabHost& host, const QString& path, double seconds);

} // namespace capture
