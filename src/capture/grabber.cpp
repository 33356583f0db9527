/*
 * Takes one still and reports on it to the host. The progress callback records the current step
 * and shows its text; after a failure that step decides between an error for the caller and a
 * status line.
 */
#include "capture/grabber.h"

#include "capture/grabtext.h"
#include "platform/media/probe.h"

namespace capture {

GrabOutcome grab(GrabHost& host, const QString& path, media::StillMode mode, double seconds)
{
    // The step under way when the grab fails is the last one told.
    media::StillStep step = media::StillStep::Preparing;
    const media::StillProgress progress = [&](media::StillStep next, qint64 bytes) {
        // Recorded even when the step has no text, since the failure branch depends on it.
        step = next;
        if (const std::optional<QString> text = progressText(mode, next, path, seconds, bytes))
            host.showStatus(*text);
    };
    media::MediaProbe* kept = host.keptProbe(path);
    const media::Result<QImage> picture = kept ? media::grabStill(*kept, mode, seconds, progress)
                                               : media::grabStill(path, mode, seconds, progress);
    if (!picture) {
        // Asked first: with a text here the status line stays as it was and the caller gets the
        // message.
        if (std::optional<QString> text = errorText(mode, step))
            return {GrabOutcome::End::Error, std::move(*text)};
        host.showStatus(failureText(mode, step, picture.error().kind, path));
        return {GrabOutcome::End::Failure, {}};
    }
    host.setPicture(*picture);
    host.showStatus(statusText({QStringLiteral("キャプチャ完了")}));
    return {GrabOutcome::End::Picture, {}};
}

} // namespace capture
