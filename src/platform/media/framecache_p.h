#pragma once

#include "platform/media/gst_p.h"

#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

namespace media {

// The stream time (ns) a video sample covers: [start, end). Its duration is the buffer's own,
// else one frame period of its caps. Nothing when the sample has no time.
struct FrameSpan
{
    gint64 start = 0;
    gint64 end = 0;
};
std::optional<FrameSpan> frameSpan(GstSample* sample);

// The renderer's most recent frames as delivered for the window (BGRx at the painted size),
// keyed by the stream time they cover, so that a seek back to one of them while the graph is
// stopped or paused can show it at once instead of decoding again from the keyframe before it.
// Frames are copied in (one copy of the painted picture per frame; once
// the cache is full, into the memory of the frame evicted). Bounded by MaxFrames and MaxBytes:
// at the default window (about 750 x 420) that is the 60 frames, 2 s of video, at 1080p native
// size 12 frames. The graph empties it when it runs. When full, the frame farthest from the focus (the frame
// on screen) goes first, and a new frame farther than every kept one is not taken. Only frames of the newest
// size are kept.
class FrameCache
{
public:
    static constexpr int MaxFrames = 60;
    static constexpr qint64 MaxBytes = 96 * 1024 * 1024;
    // How many frames of `frameBytes` fit.
    static int capacity(qint64 frameBytes)
    {
        return frameBytes > 0 ? int(std::min<qint64>(MaxFrames, MaxBytes / frameBytes)) : MaxFrames;
    }

    // Streaming thread: keeps `sample` if its stream time is known. A frame already kept (same
    // start) is replaced.
    void add(const gst::SamplePtr& sample);
    // UI thread: the kept frame whose time range contains `seconds` of stream time, or empty.
    gst::SamplePtr find(double seconds) const;
    // Any thread: the stream time (ns) of the frame on screen, which the cache keeps frames
    // around when it is full.
    void setFocus(gint64 t);
    // Any thread: the start of the run of kept frames, each beginning where the one before
    // ends, whose last frame ends at `end` (ns); `end` itself when no kept frame ends there.
    gint64 runStart(gint64 end) const;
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
    // With m_mutex held: the frame to evict next (the farthest from the focus), or end().
    std::deque<Entry>::iterator victim();
    gint64 distance(gint64 start) const { return start > m_focus ? start - m_focus : m_focus - start; }
    gst::BufferPtr takeRecyclable(qint64 bytes);
    static bool refill(GstBuffer* into, GstBuffer* from);

    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries; // oldest first
    qint64 m_bytes = 0;
    gint64 m_focus = 0;
};

} // namespace media
