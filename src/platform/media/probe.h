#pragma once

#include "platform/media/mediaerror.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace media {

// One audio or video stream of a file, as the probe found it.
struct ProbeStream
{
    enum class Kind
    {
        Video,
        Audio
    };
    Kind kind = Kind::Video;

    // Video: the stored size (turned as the stream asks to be shown: a phone's portrait video is
    // higher than wide), whether the frames are interlaced, the pixel shape (1:1 for square
    // pixels and for a file that does not say) and the frame duration in 100 ns units (0 unknown).
    QSize size;
    bool interlaced = false;
    int pixelAspectNum = 1;
    int pixelAspectDen = 1;
    qint64 frameDuration = 0;
    quint32 bitrate = 0;
    // Audio: as the decoder delivers it.
    int channels = 0;
    int sampleRate = 0;

    bool squarePixels() const { return pixelAspectNum == pixelAspectDen; }
    // Progressive video with square pixels: the only kind the detector's stills take.
    bool plainVideo() const { return kind == Kind::Video && !interlaced && squarePixels(); }
};

// How the probe came by its frames, for measurements and tests: from the kept frames, by decoding
// forward, and by a seek.
struct ProbeCounters
{
    int reused = 0;
    int forward = 0;
    int seeks = 0;
};

// A file's streams, and the pictures of its (first) video stream at any time. The streams are
// found when the file is opened; the frames come from a decoder of the probe's own, made on the
// first frame asked for and kept while the probe lives. It keeps the last few decoded frames and
// the place it decoded up to, so that a time just decoded, or a little ahead of it, costs no seek.
// Every frame is the one that contains the asked time; an interlaced one is deinterlaced.
// UI thread only; every wait is bounded.
class MediaProbe
{
public:
    MediaProbe();
    ~MediaProbe();
    MediaProbe(const MediaProbe&) = delete;
    MediaProbe& operator=(const MediaProbe&) = delete;

    // Opens a local path (or a URI) and finds its audio and video streams, in the order the file
    // has them (still images and other streams left out). Opening again forgets the last file.
    Result<void> open(const QString& path);
    // What the last open gave (a probe never opened is Failed).
    const Result<void>& openResult() const;

    const std::vector<ProbeStream>& streams() const;
    // The stream at `index`; InvalidArgument when there is none.
    Result<ProbeStream> stream(int index) const;

    // The frame that contains `seconds`, at the native size with square pixels (the height
    // kept), as the renderers show it. NotConnected when the file has no video.
    Result<QImage> frame(double seconds);
    // The same frame scaled to `size` (at most 16384 a side, else InvalidArgument), as the 24-bit
    // pictures of the detector's stills.
    Result<QImage> frame(double seconds, QSize size);

    ProbeCounters counters() const;

    class Private;

private:
    friend struct ProbeAccess; // the stills read its frames as packed bitmaps
    std::unique_ptr<Private> d;
};

} // namespace media
