#pragma once

#include "platform/media/gst_p.h"

#include <gst/video/video.h>

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <mutex>

namespace media {

// The newest video frame of a renderer, handed from its streaming thread to the UI thread.
// The streaming thread only stores references (no pixel copies) and posts one FrameEvent to
// the window when none is pending; the window paints whatever is newest when it gets there.
class FrameMailbox
{
public:
    // The event posted to the wake target when a new frame or a new picture size arrives.
    static QEvent::Type frameEventType();

    // Streaming thread. `shown` is the frame as delivered for the window (BGRx, square
    // pixels, painted size or native size); `decoded` the same frame as the decoder gave it.
    // Dropped while a cached frame is held (see showHeld).
    void store(gst::SamplePtr shown, gst::SamplePtr decoded);
    // UI thread. Shows a frame taken from the renderer's cache and holds it: frames the
    // pipeline delivers are dropped until release(), since the pipeline is still cued
    // somewhere else (or finishing an older seek). There is no decoded frame meanwhile.
    void showHeld(gst::SamplePtr shown);
    // UI thread: the pipeline has been sent where the held frame is; its frames count again.
    void release();
    bool isHeld() const;
    // Streaming or UI thread: the stream's size with square pixels (0 x 0 when unknown).
    void setDisplaySize(QSize size);
    QSize displaySize() const;
    // Set on the UI thread, read on any: the size the window paints the picture at, or an empty
    // size for native.
    void setTargetSize(QSize size);
    QSize targetSize() const;

    // UI thread.
    gst::SamplePtr shown() const;
    gst::SamplePtr decoded() const;
    void clear();
    // The object that receives FrameEvents (the window), or nullptr.
    void setWakeTarget(QObject* target);
    // The window took the wake-up: the next store posts again.
    void wakeTaken() { m_wakePending = false; }

private:
    void wake();

    mutable std::mutex m_mutex;
    gst::SamplePtr m_shown;
    gst::SamplePtr m_decoded;
    QSize m_displaySize;
    QSize m_targetSize;
    QObject* m_target = nullptr;
    bool m_held = false;
    std::atomic<bool> m_wakePending{false};
};

// A video sample mapped for reading. image() wraps the mapped memory without copying, so it
// is valid only while this object lives; copy it to keep it.
class MappedFrame
{
public:
    explicit MappedFrame(const gst::SamplePtr& sample);
    ~MappedFrame();
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;

    bool isValid() const { return m_mapped; }
    const GstVideoFrame& frame() const { return m_frame; }
    // The frame as a QImage (BGRx frames only; a null image otherwise).
    QImage image() const;

private:
    GstVideoFrame m_frame{};
    bool m_mapped = false;
};

} // namespace media
