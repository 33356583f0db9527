#pragma once

#include "platform/media/gst_p.h"

#include <QByteArray>
#include <QImage>

#include <mutex>
#include <optional>

namespace media {

// Pictures larger than these are no cover: the bytes are not copied off the stream, the image
// is not decoded.
constexpr qsizetype MaxCoverArtBytes = 16 * 1024 * 1024;
constexpr int MaxCoverArtSide = 8192;

// The encoded picture a file's tags carry for its sound (an album cover), caught as the tags
// pass. Streaming threads note tag lists; the UI thread takes the bytes when they changed.
class CoverArtCatch
{
public:
    // Any thread. Keeps the picture of `tags`: the front cover among its images, else its first
    // image, else its preview image. Tags without one leave the picture kept. True when the
    // kept bytes changed (the UI thread is then to be woken).
    bool noteTags(const GstTagList* tags);
    // UI thread. The kept bytes, when they changed since the last take.
    std::optional<QByteArray> take();
    // Any thread. Forgets the picture (the file went).
    void reset();

private:
    std::mutex m_mutex;
    gst::BufferPtr m_buffer; // the buffer the kept bytes came from, to skip the same tags again
    QByteArray m_bytes;
    bool m_changed = false;
};

// UI thread. Decodes a picture caught by CoverArtCatch; null when it is broken, of a format
// that does not say its size before decoding, or larger than MaxCoverArtSide either way.
QImage decodeCoverArt(const QByteArray& bytes);

} // namespace media
