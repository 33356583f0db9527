/*
 * Picks a cover out of GStreamer tag lists and carries its encoded bytes from the streaming
 * threads to the UI thread. noteTags chooses a sample, copies its bytes and raises a changed flag;
 * take lowers the flag and hands the bytes over. The mutex guards buffer, bytes and flag together,
 * but is not held during the copy. decodeCoverArt shares none of that state and checks the size
 * limits itself.
 */
#include "platform/media/coverart_p.h"

#include <gst/tag/tag.h>

#include <QBuffer>
#include <QImageReader>

namespace media {

namespace {

// Any thread.
bool isFrontCover(GstSample* sample)
{
    const GstStructure* info = gst_sample_get_info(sample);
    const GValue* type = info ? gst_structure_get_value(info, "image-type") : nullptr;
    return type && G_VALUE_HOLDS_ENUM(type) && g_value_get_enum(type) == GST_TAG_IMAGE_TYPE_FRONT_COVER;
}

// Any thread. A file may carry several images (front, back, artist...): the front cover is the
// one people know the record by.
gst::SamplePtr pictureIn(const GstTagList* tags)
{
    gst::SamplePtr first;
    const guint images = gst_tag_list_get_tag_size(tags, GST_TAG_IMAGE);
    for (guint i = 0; i < images; ++i) {
        GstSample* sample = nullptr;
        if (!gst_tag_list_get_sample_index(tags, GST_TAG_IMAGE, i, &sample))
            continue;
        // The tag list gives out a new reference, so adopting it frees the images passed over.
        gst::SamplePtr owned(sample, gst::Ref::Adopt);
        if (isFrontCover(sample))
            return owned;
        if (!first)
            first = std::move(owned);
    }
    if (first)
        return first;
    GstSample* preview = nullptr;
    if (gst_tag_list_get_sample(tags, GST_TAG_PREVIEW_IMAGE, &preview))
        return gst::SamplePtr(preview, gst::Ref::Adopt);
    return {};
}

} // namespace

bool CoverArtCatch::noteTags(const GstTagList* tags)
{
    const gst::SamplePtr sample = tags ? pictureIn(tags) : gst::SamplePtr();
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
    if (!buffer)
        return false;
    {
        // The same tags come again from every sink and with every bitrate update.
        std::lock_guard lock(m_mutex);
        if (buffer == m_buffer.get())
            return false;
    }
    const gsize size = gst_buffer_get_size(buffer);
    if (size == 0 || size > gsize(MaxCoverArtBytes))
        return false;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    gst_buffer_extract(buffer, 0, bytes.data(), size);
    std::lock_guard lock(m_mutex);
    // The reference keeps this buffer's address from being reused, so the pointer comparison above
    // can't mistake a new picture for the old. Stored even when the bytes turn out equal, which
    // spares the next copy.
    m_buffer = gst::BufferPtr(buffer, gst::Ref::Add);
    if (bytes == m_bytes)
        return false;
    m_bytes = std::move(bytes);
    m_changed = true;
    return true;
}

std::optional<QByteArray> CoverArtCatch::take()
{
    std::lock_guard lock(m_mutex);
    if (!m_changed)
        return std::nullopt;
    m_changed = false;
    // The bytes stay here too, for noteTags to compare with.
    return m_bytes;
}

void CoverArtCatch::reset()
{
    std::lock_guard lock(m_mutex);
    m_buffer.reset();
    m_bytes.clear();
    // A take after this gives nullopt, not empty bytes.
    m_changed = false;
}

QImage decodeCoverArt(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > MaxCoverArtBytes)
        return {};
    QBuffer device;
    // QBuffer ignores setData once open.
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // Told before anything is decoded, so that a small file cannot ask for a huge image.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > MaxCoverArtSide ||
        size.height() > MaxCoverArtSide)
        return {};
    QImage image;
    // The decoded image is measured again, as its size may differ from the announced one: 8192
    // passes, 8193 does not.
    if (!reader.read(&image) || image.width() > MaxCoverArtSide || image.height() > MaxCoverArtSide)
        return {};
    return image;
}

} // namespace media
