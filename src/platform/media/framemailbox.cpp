#include "platform/media/framemailbox_p.h"

#include <QCoreApplication>

namespace media {

// Any thread.
QEvent::Type FrameMailbox::frameEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Streaming thread.
void FrameMailbox::store(gst::SamplePtr shown, gst::SamplePtr decoded)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_held)
            return;
        m_shown.swap(shown);
        m_decoded.swap(decoded);
    }
    wake();
    // The replaced samples are released here, outside the lock.
}

void FrameMailbox::showHeld(gst::SamplePtr shown)
{
    gst::SamplePtr decoded;
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
        m_shown.swap(shown);
        m_decoded.swap(decoded);
    }
    wake();
}

void FrameMailbox::release()
{
    std::lock_guard lock(m_mutex);
    m_held = false;
}

bool FrameMailbox::isHeld() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

// Streaming or UI thread.
void FrameMailbox::setDisplaySize(QSize size)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_displaySize == size)
            return;
        m_displaySize = size;
    }
    wake();
}

QSize FrameMailbox::displaySize() const
{
    std::lock_guard lock(m_mutex);
    return m_displaySize;
}

void FrameMailbox::setTargetSize(QSize size)
{
    std::lock_guard lock(m_mutex);
    m_targetSize = size;
}

// Streaming or UI thread.
QSize FrameMailbox::targetSize() const
{
    std::lock_guard lock(m_mutex);
    return m_targetSize;
}

gst::SamplePtr FrameMailbox::shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

gst::SamplePtr FrameMailbox::decoded() const
{
    std::lock_guard lock(m_mutex);
    return m_decoded;
}

void FrameMailbox::clear()
{
    gst::SamplePtr shown, decoded;
    std::lock_guard lock(m_mutex);
    m_shown.swap(shown);
    m_decoded.swap(decoded);
    m_displaySize = {};
    m_held = false;
}

void FrameMailbox::setWakeTarget(QObject* target)
{
    std::lock_guard lock(m_mutex);
    m_target = target;
}

// Streaming or UI thread. Posting under the lock keeps the target alive meanwhile: the
// window clears itself as target (under the same lock) before it goes away.
void FrameMailbox::wake()
{
    if (m_wakePending.exchange(true))
        return;
    std::lock_guard lock(m_mutex);
    if (m_target)
        QCoreApplication::postEvent(m_target, new QEvent(frameEventType()));
    else
        m_wakePending = false;
}

MappedFrame::MappedFrame(const gst::SamplePtr& sample)
{
    if (!sample)
        return;
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample.get());
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    if (caps && buffer && gst_video_info_from_caps(&info, caps))
        m_mapped = gst_video_frame_map(&m_frame, &info, buffer, GST_MAP_READ);
}

MappedFrame::~MappedFrame()
{
    if (m_mapped)
        gst_video_frame_unmap(&m_frame);
}

QImage MappedFrame::image() const
{
    if (!m_mapped || GST_VIDEO_FRAME_FORMAT(&m_frame) != GST_VIDEO_FORMAT_BGRx)
        return {};
    // BGRx bytes are 0xffRRGGBB words on a little-endian machine: QImage's RGB32.
    return QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&m_frame, 0)),
                  GST_VIDEO_FRAME_WIDTH(&m_frame), GST_VIDEO_FRAME_HEIGHT(&m_frame),
                  GST_VIDEO_FRAME_PLANE_STRIDE(&m_frame, 0), QImage::Format_RGB32);
}

} // namespace media
