#pragma once

#include "platform/media/gst_p.h"

#include <QtGlobal>

#include <deque>
#include <mutex>

namespace media {

// The renderer's most recent frames as delivered for the window (BGRx at the painted size),
// keyed by the stream time they cover, so that a seek back to one of them while the graph is
// stopped or paused can show it at once instead of decoding again from the keyframe before it.
// Frames are copied in (one copy of the painted picture per frame; once
// the cache is full, into the memory of the frame evicted). Bounded by MaxFrames and MaxBytes,
// oldest evicted first: at the default window (about 890 x 500) that is about 1.2 s of video,
// at 1080p native size about 8 frames. Only frames of the newest size are kept.
class FrameCache
{
public:
    static constexpr int MaxFrames = 60;
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

    // Streaming thread: keeps `sample` if its stream time is known. A frame already kept (same
    // start) is replaced.
    void add(const gst::SamplePtr& sample);
    // UI thread: the kept frame whose time range contains `seconds` of stream time, or empty.
    gst::SamplePtr find(double seconds) const;
    // Any thread.
    void clear();
    int frameCount() const;
    qint64 byteCount() const;

private:
    struct Entry
    {
        gint64 start; // stream time, ns
        gint64 end;   // exclusive
        qint64 bytes;
        gst::SamplePtr sample;
    };
    void evictTo(int frames, qint64 bytes);
    gst::BufferPtr takeRecyclable(qint64 bytes);
    static bool refill(GstBuffer* into, GstBuffer* from);

    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries; // oldest first
    qint64 m_bytes = 0;
};

} // namespace media
