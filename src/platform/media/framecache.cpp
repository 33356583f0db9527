#include "platform/media/framecache_p.h"

#include <gst/video/video.h>

#include <cmath>
#include <cstdlib>

namespace media {

namespace {

// Any thread. How long a frame lasts: its own duration, else one frame period of its caps.
GstClockTime frameDuration(GstSample* sample, GstBuffer* buffer)
{
    if (GST_BUFFER_DURATION_IS_VALID(buffer) && GST_BUFFER_DURATION(buffer) > 0)
        return GST_BUFFER_DURATION(buffer);
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    if (caps && gst_video_info_from_caps(&info, caps) && info.fps_n > 0 && info.fps_d > 0)
        return gst_util_uint64_scale_int(GST_SECOND, info.fps_d, info.fps_n);
    return GST_CLOCK_TIME_NONE;
}

} // namespace

std::optional<FrameSpan> frameSpan(GstSample* sample)
{
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    const GstSegment* segment = sample ? gst_sample_get_segment(sample) : nullptr;
    if (!buffer || !segment || segment->format != GST_FORMAT_TIME || segment->rate < 0 ||
        !GST_BUFFER_PTS_IS_VALID(buffer))
        return std::nullopt;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime duration = frameDuration(sample, buffer);
    if (!GST_CLOCK_TIME_IS_VALID(duration))
        return std::nullopt;
    // Stream time is what positions are in: buffer timestamps may start anywhere.
    const guint64 start = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
    const guint64 end = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts + duration);
    if (start == guint64(-1) || end == guint64(-1) || end <= start)
        return std::nullopt;
    return FrameSpan{gint64(start), gint64(end)};
}

// Streaming thread.
void FrameCache::add(const gst::SamplePtr& sample)
{
    const std::optional<FrameSpan> span = frameSpan(sample.get());
    if (!span)
        return;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    const GstSegment* segment = gst_sample_get_segment(sample.get());
    const gint64 start = span->start;
    const gint64 end = span->end;
    const qint64 bytes = qint64(gst_buffer_get_size(buffer));
    if (bytes > MaxBytes)
        return;

    // A copy: the converter's buffers come from a pool that stalls the stream when a few of them
    // are held. Into the frame about to be evicted when nobody else holds it, so that playing
    // with a full cache allocates nothing.
    gst::BufferPtr copy = takeRecyclable(bytes);
    if (copy && !refill(copy.get(), buffer))
        copy.reset();
    if (!copy)
        copy = gst::BufferPtr(gst_buffer_copy_deep(buffer), gst::Ref::Adopt);
    if (!copy)
        return;
    const gst::SamplePtr kept(gst_sample_new(copy.get(), gst_sample_get_caps(sample.get()), segment, nullptr),
                              gst::Ref::Adopt);

    gst::SamplePtr evicted; // released outside the lock
    std::deque<Entry> resized;
    std::lock_guard lock(m_mutex);
    // Frames of another size (the window was resized) would be painted scaled: only frames of
    // the newest size are kept.
    if (!m_entries.empty() && m_entries.back().bytes != bytes) {
        m_entries.swap(resized);
        m_bytes = 0;
    }
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->start == start) {
            m_bytes -= it->bytes;
            evicted = std::move(it->sample);
            m_entries.erase(it);
            break;
        }
    }
    // Full, and the new frame is farther from the one on screen than every kept one.
    if (int(m_entries.size()) >= MaxFrames || m_bytes + bytes > MaxBytes)
        if (const auto far = victim(); far != m_entries.end() && distance(start) > distance(far->start))
            return;
    evictTo(MaxFrames - 1, MaxBytes - bytes);
    m_entries.push_back({start, end, bytes, kept});
    m_bytes += bytes;
}

// Streaming thread. The buffer of the frame the next add would evict, if it has `bytes` and
// nobody else holds it (the window may be showing it); taken out of the cache.
gst::BufferPtr FrameCache::takeRecyclable(qint64 bytes)
{
    gst::SamplePtr oldest;
    {
        std::lock_guard lock(m_mutex);
        const auto far = victim();
        if (far == m_entries.end() || far->bytes != bytes ||
            (int(m_entries.size()) < MaxFrames && m_bytes + bytes <= MaxBytes) ||
            GST_MINI_OBJECT_REFCOUNT_VALUE(far->sample.get()) != 1)
            return {};
        oldest = std::move(far->sample);
        m_bytes -= far->bytes;
        m_entries.erase(far);
    }
    gst::BufferPtr buffer(gst_sample_get_buffer(oldest.get()), gst::Ref::Add);
    oldest.reset();
    if (!gst_buffer_is_writable(buffer.get()))
        return {};
    return buffer;
}

// Streaming thread. Copies `from`'s bytes and timestamps into `into` (same size, same caps, so
// the same layout).
bool FrameCache::refill(GstBuffer* into, GstBuffer* from)
{
    GstMapInfo map;
    if (!gst_buffer_map(from, &map, GST_MAP_READ))
        return false;
    const bool filled = gst_buffer_fill(into, 0, map.data, map.size) == map.size;
    gst_buffer_unmap(from, &map);
    GST_BUFFER_PTS(into) = GST_BUFFER_PTS(from);
    GST_BUFFER_DTS(into) = GST_BUFFER_DTS(from);
    GST_BUFFER_DURATION(into) = GST_BUFFER_DURATION(from);
    return filled;
}

// UI thread.
gst::SamplePtr FrameCache::find(double seconds) const
{
    // Rounded as a seek to `seconds` is. Timestamps rounded to whole nanoseconds can leave a gap
    // of a nanosecond or so between frames, and a position in such a gap belongs to the frame
    // after it. Frames can overlap too: Matroska keeps whole milliseconds, so a frame that starts
    // at 0.967 s and lasts its 33.3 ms runs past the next one's start at 1.000 s; the position
    // belongs to the frame that started last.
    constexpr gint64 Gap = 1000;
    const gint64 t = std::llround(seconds * GST_SECOND);
    std::lock_guard lock(m_mutex);
    const Entry* best = nullptr;
    for (const Entry& e : m_entries)
        if (e.end > t && e.start <= t + Gap && (!best || e.start > best->start))
            best = &e;
    return best ? best->sample : gst::SamplePtr();
}

void FrameCache::clear()
{
    std::deque<Entry> dropped;
    std::lock_guard lock(m_mutex);
    m_entries.swap(dropped);
    m_bytes = 0;
}

int FrameCache::frameCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

qint64 FrameCache::byteCount() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

void FrameCache::setFocus(gint64 t)
{
    std::lock_guard lock(m_mutex);
    m_focus = t;
}

gint64 FrameCache::runStart(gint64 end) const
{
    // Frame ends and the next frame's start may differ by the nanoseconds timestamps were
    // rounded to.
    constexpr gint64 Gap = 1000;
    std::lock_guard lock(m_mutex);
    for (bool found = true; found;) {
        found = false;
        for (const Entry& e : m_entries)
            if (e.start < end && std::abs(e.end - end) <= Gap) {
                end = e.start;
                found = true;
                break;
            }
    }
    return end;
}

// With m_mutex held.
std::deque<FrameCache::Entry>::iterator FrameCache::victim()
{
    auto far = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (distance(it->start) > distance(far->start))
            far = it;
    return far;
}

// With m_mutex held.
void FrameCache::evictTo(int frames, qint64 bytes)
{
    while (!m_entries.empty() && (int(m_entries.size()) > frames || m_bytes > bytes)) {
        const auto far = victim();
        m_bytes -= far->bytes;
        m_entries.erase(far);
    }
}

} // namespace media
